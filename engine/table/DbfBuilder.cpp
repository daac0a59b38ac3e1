/*
 * Collects a table's field list and writes the new table file. AddField normalises each definition
 * and places it right after the previous field. Build encodes the header and the 32-byte
 * descriptors, ends them with 0x0D and then a 0x1A end-of-file byte, and creates the empty memo
 * file when a B, G or M field was added. Build rejects an empty list, so fields must be added
 * first.
 */
#include "engine/table/DbfBuilder.h"

#include "engine/text/AnsiText.h"
#include "engine/text/DbfDate.h"
#include "engine/table/DbfHeader.h"
#include "engine/file/DiskFile.h"
#include "engine/base/Exception.h"
#include "engine/text/FileNameCase.h"

void TDbfBuilder::AddField(const TDbfFieldDef& def) {
    TDbfField field;
    field.name = AnsiUpper(def.name).substr(0, TDbfField::kMaxNameLength);
    field.type = static_cast<char>(AnsiUpperChar(static_cast<unsigned char>(def.type)));
    field.width = def.width;
    field.decimals = def.decimals;
    switch (field.type) {
        case 'B':
        case 'G':
        case 'M':
            field.width = 10;
            field.decimals = 0;
            hasMemo_ = true;
            break;
        case 'D':
            field.width = 8;
            field.decimals = 0;
            break;
        case 'L':
            field.width = 1;
            field.decimals = 0;
            break;
        case 'C':
            field.decimals = 0;  // the decimal byte carries the width's high byte
            break;
        default:
            break;
    }
    // Offsets start at 1 because recordLength_ starts by counting the deletion flag. A C field of
    // width 10 followed by a D field gives positions 1 and 11 and a record length of 19.
    field.position = recordLength_;
    field.ordinal = static_cast<int>(fields_.size()) + 1;
    recordLength_ += field.width;
    fields_.push_back(std::move(field));
}

void TDbfBuilder::Build(const std::string& fileName) const {
    if (fields_.empty() || HeaderLength() >= 65535 || recordLength_ >= 65536) {
        throw EDbfError("Field list is invalid");
    }
    TDbfHeader header;
    header.version = Version();
    int year, month, day;
    TDbfDate::Decode(TDbfDate::Today(), year, month, day);
    // Only the last two digits of the year fit the header's year byte.
    header.year = static_cast<uint8_t>(year % 100);
    header.month = static_cast<uint8_t>(month);
    header.day = static_cast<uint8_t>(day);
    header.recordCount = 0;
    header.headerLength = static_cast<uint16_t>(HeaderLength());
    header.recordLength = static_cast<uint16_t>(recordLength_);

    // The extra byte after the header holds 0x1A. With two fields the header length is 97, so the
    // buffer is 98 bytes, with 0x0D at index 96 and 0x1A at index 97.
    std::string bytes(static_cast<size_t>(HeaderLength()) + 1, '\0');
    header.EncodeTo(bytes.data());
    for (size_t i = 0; i < fields_.size(); ++i) {
        fields_[i].EncodeDescriptor(bytes.data() + TDbfHeader::kSize +
                                    i * TDbfField::kDescriptorSize);
    }
    bytes[bytes.size() - 2] = 0x0D;
    bytes[bytes.size() - 1] = 0x1A;

    TDiskFile file(fileName);
    file.Create();
    file.WriteAt(0, bytes.data(), bytes.size());
    file.Close();

    if (hasMemo_) {
        const std::string memoName = SiblingFileName(fileName, MemoExtension());
        TMemoFile::CreateEmpty(MemoKind(), memoName, TableNameOf(fileName));
    }
}
