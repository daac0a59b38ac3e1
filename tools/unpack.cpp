// Unpacks an archive the way the exchange does: all or nothing, with the same
// checks and bounds, so a supplier can try an archive before publishing it.
//
//   unpack ARCHIVE TARGET-FOLDER
//
// Exit code 0 when everything was unpacked; otherwise the message the program
// would show goes to standard error and the target is left as it was.

#include <clocale>
#include <iostream>

#include "common/Exceptions.h"
#include "exchange/Unpacker.h"

namespace {

class TQuietProgress : public TProgressPort {
public:
    void SetProgress(int) override {}
    void ShowStatus(const std::string&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");  // as the desktop program does
    if (argc != 3) {
        std::cerr << "usage: unpack ARCHIVE TARGET-FOLDER\n";
        return 2;
    }
    const auto kind = ArchiveKindOf(argv[1]);
    if (!kind) {
        std::cerr << "unpack: only .zip and .rar archives are unpacked\n";
        return 2;
    }
    TQuietProgress progress;
    try {
        TUnpacker(progress, nullptr).Unpack(argv[1], *kind, argv[2]);
    } catch (const Exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
