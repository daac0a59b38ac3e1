#!/usr/bin/env python3
"""Writes the small tables of tests/data/wild byte by byte, after the public
descriptions of the dBase, FoxPro and Visual FoxPro file layouts. Each table
shows one kind of real-world file the table engine must read (or refuse with a
reason). Run from this folder: python3 make_wild.py

binary_oddtag.cdx is not made here: it is the index dbftool builds with
  dbftool index binary.dbf "binary_oddtag.cdx;ID;ORDERID;;;" "binary_oddtag.cdx;ODD;STR(ORDERID);;;"
with "STR(ORDERID)" then replaced by "XYZ(ORDERID)", a function this program
does not have."""
import struct

VFP = (0x30, 0x31, 0x32)


def field(name, ftype, width, dec=0, flags=0, autoinc_next=0, autoinc_step=0,
          code_page='cp866'):
    return dict(name=name.encode(code_page) if isinstance(name, str) else name,
                type=ftype, width=width, dec=dec, flags=flags,
                next=autoinc_next, step=autoinc_step)


def descriptor(f, position, version):
    d = bytearray(32)
    d[0:len(f['name'])] = f['name']
    d[11] = ord(f['type'])
    if version in VFP:
        struct.pack_into('<I', d, 12, position)
    if f['type'] == 'C' and f['width'] > 255:
        d[16], d[17] = f['width'] % 256, f['width'] // 256
    else:
        d[16], d[17] = f['width'], f['dec']
    d[18] = f['flags']
    if f['step']:
        struct.pack_into('<I', d, 19, f['next'])
        d[23] = f['step']
    return bytes(d)


def table(version, fields, records, header_count=None, flags=0, language=0,
          record_length=None, header_length=None, terminator=True):
    extra = 263 if version in VFP else 0
    hl = header_length or 32 + 32 * len(fields) + 1 + extra
    rl = record_length if record_length is not None else 1 + sum(f['width'] for f in fields)
    count = len(records) if header_count is None else header_count
    head = bytearray(32)
    head[0] = version
    head[1:4] = bytes([126, 12, 12])
    struct.pack_into('<IHH', head, 4, count, hl, rl)
    head[28] = flags
    head[29] = language
    body = bytearray(head)
    pos = 1
    for f in fields:
        body += descriptor(f, pos, version)
        pos += f['width']
    if terminator:
        body += b'\r'
    body += bytes(extra)
    body = body[:hl].ljust(hl, b'\0')
    for r in records:
        assert len(r) == rl, (r, rl)
        body += r
    return bytes(body) + b'\x1a'


def write(name, data):
    with open(name, 'wb') as out:
        out.write(data)


def le32(v):
    return struct.pack('<i', v)


def le64(v):
    return struct.pack('<q', v)


def dbl(v):
    return struct.pack('<d', v)


def stamp(julian, ms):
    return struct.pack('<ii', julian, ms)


# Numeric fields without digits, as some dBase IV and FoxPro writers leave them.
write('numeric_empty.dbf', table(0x03, [field('NAME', 'C', 4), field('QTY', 'N', 7, 2),
                                        field('CNT', 'N', 5)],
                                 [b' A   ' + b'   .   ' + b'*****',
                                  b' B   ' + b'   1.50' + b'    3',
                                  b' C   ' + b'       ' + b'   -.']))

# The header counts five records, the file holds three.
write('truncated.dbf', table(0x03, [field('NAME', 'C', 4)],
                             [b' A   ', b' B   ', b' C   '], header_count=5))

# dBase 7: a 68-byte header (language driver name after the first 32 bytes)
# and 48-byte field descriptors with 32-byte names.
def dbase7():
    fields = [(b'ID', b'I', 4), (b'NAME', b'C', 10)]
    hl = 68 + 48 * len(fields) + 1
    rl = 1 + sum(w for _, _, w in fields)
    head = bytearray(68)
    head[0] = 0x04
    head[1:4] = bytes([126, 12, 12])
    struct.pack_into('<IHH', head, 4, 1, hl, rl)
    head[32:32 + 7] = b'DBWINUS'
    body = bytearray(head)
    for name, t, w in fields:
        d = bytearray(48)
        d[0:len(name)] = name
        d[32] = t[0]
        d[33] = w
        body += d
    body += b'\r'
    body += b' ' + struct.pack('>I', 0x80000001) + b'Ivanov    '
    return bytes(body) + b'\x1a'


write('dbase7.dbf', dbase7())

# Headers that are refused, each for its own reason.
one = [field('NAME', 'C', 4)]
write('bad_reclen0.dbf', table(0x03, one, [], record_length=0))
write('bad_version.dbf', table(0x02, one, [b' A   ']))
write('bad_noterm.dbf', table(0x03, one + [field('X', 'C', 1)], [b' A   x'], header_length=97,
                              terminator=False))
# The header length leaves room for one descriptor; the second and the
# terminator lie where the records should begin.
past = bytearray(table(0x03, one + [field('CODE', 'C', 6)], [b' A   123456']))
past[8] = 65
write('bad_pastheader.dbf', bytes(past))
write('bad_fieldtype.dbf', table(0x03, [field('NAME', 'C', 4), field('ODD', '\x01', 2)],
                                 [b' A   xx']))

# Visual FoxPro with an auto-increment field (version 0x31).
write('vfp_autoinc.dbf', table(0x31, [field('ID', 'I', 4, flags=0x0C, autoinc_next=4,
                                            autoinc_step=1),
                                      field('NAME', 'C', 6)],
                               [b' ' + le32(1) + b'Anna  ', b' ' + le32(2) + b'Boris ',
                                b' ' + le32(3) + b'Vera  ']))

# Visual FoxPro 9 (version 0x32): known types read, a varchar field is refused.
write('vfp9.dbf', table(0x32, [field('ID', 'I', 4), field('NAME', 'C', 6)],
                        [b' ' + le32(7) + b'Gleb  ']))
write('vfp9_varchar.dbf', table(0x32, [field('ID', 'I', 4), field('NOTE', 'V', 10),
                                       field('_NullFlags', '0', 1, flags=0x05)],
                                [b' ' + le32(7) + b'abc' + bytes(6) + b'\x03' + b'\x00']))


# General fields: FPT blocks of type 2 (an OLE object) next to text memos.
def fpt(blocks, block_size=64):
    out = bytearray(512)
    blocks_at = []
    for kind, data in blocks:
        at = len(out) // block_size
        blocks_at.append(at)
        chunk = struct.pack('>II', kind, len(data)) + data
        chunk += bytes(-len(chunk) % block_size)
        out += chunk
    struct.pack_into('>I', out, 0, len(out) // block_size)
    struct.pack_into('>H', out, 6, block_size)
    return bytes(out), blocks_at


memo, at = fpt([(1, b'plain text memo'), (2, b'\x01\x05\x00\x00OLE object bytes'), (0, b'GIF89a')])
write('general.fpt', memo)
write('general.dbf', table(0x30, [field('NAME', 'C', 4), field('NOTES', 'M', 4),
                                  field('PICTURE', 'G', 4)],
                           [b' A   ' + le32(at[0]) + le32(at[1]),
                            b' B   ' + bytes(4) + le32(at[2])], flags=0x02))

# Cyrillic field names: code page 866 (the OEM table) and 1251 (--ansi).
cyr = [field('ЦЕНА', 'N', 6, 2), field('ТОВАР', 'C', 6)]
write('cyrillic866.dbf', table(0x03, cyr, [b' ' + b'  1.50' + 'Хлеб  '.encode('cp866')],
                               language=0x65))
cyr1251 = [field('ЦЕНА', 'N', 6, 2, code_page='cp1251'), field('ТОВАР', 'C', 6,
                                                                code_page='cp1251')]
write('cyrillic1251.dbf', table(0x03, cyr1251, [b' ' + b'  1.50' + 'Хлеб  '.encode('cp1251')],
                                language=0xC9))

# Binary field types of Visual FoxPro: integer, currency, date-time, double.
JAN_1_2000 = 2451545
write('binary.dbf', table(0x30, [field('ORDERID', 'I', 4), field('PRICE', 'Y', 8),
                                 field('SHIPPED', 'T', 8), field('RATE', 'B', 8, 2)],
                          [b' ' + le32(10248) + le64(125000) + stamp(JAN_1_2000, 3723000)
                           + dbl(1.5),
                           b' ' + le32(-5) + le64(-20000) + stamp(0, 0) + dbl(-0.25),
                           b' ' + le32(3) + le64(0) + stamp(JAN_1_2000 + 1, 0) + dbl(0.0)]))

# A nullable character field: _NullFlags holds one bit per nullable field.
write('nullable.dbf', table(0x30, [field('NAME', 'C', 6, flags=0x02),
                                   field('_NullFlags', '0', 1, flags=0x05)],
                            [b' Anna  \x00', b'       \x01', b' Boris \x00']))


# A dBase III table with a memo file written by dBase IV (1024-byte blocks):
# the stored length covers less than the text before the 0x1A end mark, left
# over from a longer memo the block once held.
def dbase4_dbt(texts, block_size=1024):
    out = bytearray(block_size)
    at = []
    for text in texts:
        at.append(len(out) // block_size)
        stored, rest = text
        chunk = b'\xff\xff\x08\x00' + struct.pack('<I', 8 + len(stored)) + stored + rest
        chunk += bytes(-len(chunk) % block_size)
        out += chunk
    struct.pack_into('<I', out, 0, len(out) // block_size)
    out[8:16] = b'DBASE4MO'
    struct.pack_into('<H', out, 20, block_size)
    return bytes(out), at


memo, at = dbase4_dbt([(b'short note', b' that was longer once\x1a\x1a'),
                       (b'ends at\x1a the length', b'\x1a\x1a')])
write('dbase4memo.dbt', memo)
write('dbase4memo.dbf', table(0x83, [field('NAME', 'C', 4), field('NOTES', 'M', 10)],
                              [b' A   ' + str(at[0]).rjust(10).encode(),
                               b' B   ' + str(at[1]).rjust(10).encode(),
                               b' C   ' + b' ' * 10]))


# Nullable fields of several types: null (a bit set in _NullFlags, in field
# order) is apart from an empty or zero value.
NULLABLE = 0x02
write('nulltypes.dbf', table(0x30, [field('NAME', 'C', 6, flags=NULLABLE),
                                    field('QTY', 'N', 5, flags=NULLABLE),
                                    field('DAY', 'D', 8, flags=NULLABLE),
                                    field('ID', 'I', 4, flags=NULLABLE),
                                    field('OK', 'L', 1, flags=NULLABLE),
                                    field('CODE', 'C', 3),
                                    field('_NullFlags', '0', 1, flags=0x05)],
                             [b' Anna  ' + b'   12' + b'20240315' + le32(7) + b'T' + b'A1 '
                              + b'\x00',
                              b' ' + b' ' * 6 + b' ' * 5 + b' ' * 8 + le32(0) + b' ' + b'B2 '
                              + b'\x1f',
                              b' ' + b' ' * 6 + b'    0' + b' ' * 8 + le32(-3) + b'F' + b'C3 '
                              + b'\x04']))


# A table of a database container: the backlink area names shop.dbc, which
# keeps the long field names (the descriptors hold their first 10 letters).
def with_backlink(data, backlink, field_count):
    out = bytearray(data)
    at = 32 + 32 * field_count + 1
    out[at:at + len(backlink)] = backlink
    return bytes(out)


contacts = [field('ID', 'I', 4), field('CUSTOMER_N', 'C', 8), field('CONTACT_TY', 'I', 4),
            field('CONTACT_TI', 'C', 4)]
write('contacts.dbf', with_backlink(
    table(0x30, contacts,
          [b' ' + le32(1) + b'Orlova  ' + le32(2) + b'Ms  ',
           b' ' + le32(2) + b'Petrov  ' + le32(-1) + b'Mr  ',
           b' ' + le32(3) + b'Abramov ' + le32(2) + b'Dr  '], flags=0x01),
    b'..\\wild\\shop.dbc', len(contacts)))

dbc_fields = [field('OBJECTID', 'I', 4), field('PARENTID', 'I', 4),
              field('OBJECTTYPE', 'C', 10), field('OBJECTNAME', 'C', 128),
              field('PROPERTY', 'M', 4), field('CODE', 'M', 4), field('RIINFO', 'C', 6),
              field('USER', 'M', 4)]


def dbc_row(object_id, parent_id, kind, name, deleted=False):
    return ((b'*' if deleted else b' ') + le32(object_id) + le32(parent_id)
            + kind.encode().ljust(10) + name.encode().ljust(128) + bytes(8) + b' ' * 6
            + bytes(4))


write('shop.dbc', table(0x30, dbc_fields, [
    dbc_row(1, 1, 'Database', 'Database'),
    dbc_row(2, 1, 'Table', 'orders'),
    dbc_row(3, 2, 'Field', 'contact_type_id'),
    dbc_row(4, 2, 'Field', 'order_date'),
    dbc_row(5, 1, 'Table', 'contacts'),
    dbc_row(6, 5, 'Field', 'id'),
    dbc_row(7, 5, 'Field', 'customer_name'),
    dbc_row(8, 5, 'Field', 'customer_since', deleted=True),
    dbc_row(9, 5, 'Field', 'contact_type_id'),
    dbc_row(10, 5, 'Field', 'contact_title'),
], flags=0x07))
dct, _ = fpt([])
write('shop.dct', dct)
