"""Interoperability of our tables with Debian's python3-dbf and python3-dbfread.

Usage: dbf_interop.py DBFTOOL WORKDIR

1. Tables written by our engine (through tools/dbftool) read back with the
   expected values in both Python readers.
2. Tables written by python3-dbf read back with the expected values through
   our engine (dbftool dump prints one JSON object per record).
"""
import datetime
import json
import os
import shutil
import subprocess
import sys

import dbf
import dbfread

TOOL, WORK = sys.argv[1], sys.argv[2]
failures = []
checks = 0


def check(what, got, want):
    global checks
    checks += 1
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


def tool(*args):
    return subprocess.run([TOOL, *args], check=True, capture_output=True, text=True).stdout


shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
os.chdir(WORK)

LONG_MEMO = "Длинная памятка: " + "съешь же ещё этих мягких французских булок. " * 20

# --- our tables, read by the Python peers -------------------------------------
FIELDS = ["NAME;C;20;0", "QTY;N;6;0", "PRICE;N;12;2", "BORN;D;8;0", "OK;L;1;0", "INFO;M;10;0"]
ROWS = [
    dict(NAME="Иванов Пётр", QTY="5", PRICE="12.5", BORN="20240115", OK="T", INFO=LONG_MEMO),
    dict(NAME="Smith", QTY="-3", PRICE="-0.01", OK="F"),
    dict(NAME="ёЁ №1", QTY="999999", PRICE="123456789.99", BORN="19991231", OK="Y", INFO="коротко"),
]
EXPECTED = [
    dict(NAME="Иванов Пётр", QTY=5, PRICE=12.5, BORN=datetime.date(2024, 1, 15), OK=True, INFO=LONG_MEMO),
    dict(NAME="Smith", QTY=-3, PRICE=-0.01, BORN=None, OK=False, INFO=""),
    dict(NAME="ёЁ №1", QTY=999999, PRICE=123456789.99, BORN=datetime.date(1999, 12, 31), OK=True,
         INFO="коротко"),
]

for kind in ("fox", "db3"):
    # Upper-case names as the program's own tables have: the memo file we
    # create is ".DBT" (or ".fpt"), and the peers look for it by the table's case.
    name = f"OUR_{kind.upper()}.DBF"
    tool("create", name, kind, *FIELDS)
    for row in ROWS:
        tool("append", name, *[f"{k}={v}" for k, v in row.items()])
    got = [dict(r) for r in dbfread.DBF(name, encoding="cp866")]
    for i, (row, want) in enumerate(zip(got, EXPECTED)):
        for field, value in want.items():
            value = value if not (field == "INFO" and value == "") else None
            check(f"dbfread {name} #{i + 1} {field}", row[field], value)
    check(f"dbfread {name} count", len(got), len(EXPECTED))
    table = dbf.Table(name, codepage="cp866")
    table.open()
    got = [[r[f] for f in table.field_names] for r in table]
    table.close()
    for i, (row, want) in enumerate(zip(got, EXPECTED)):
        values = dict(zip(["NAME", "QTY", "PRICE", "BORN", "OK", "INFO"], row))
        values["NAME"] = values["NAME"].rstrip()
        for field, value in want.items():
            check(f"dbf {name} #{i + 1} {field}", values[field], value)

# The sent-order table layout: version 0x03 without memo.
tool("create", "order.dbf", "fox", "ID;C;11;0", "POSITION;N;5;0", "ORDER;N;6;0", "PRICE;N;15;2",
     "TYPE;N;4;0")
tool("append", "order.dbf", "ID=00000000042", "POSITION=1", "ORDER=12", "PRICE=1234.56", "TYPE=3")
got = [dict(r) for r in dbfread.DBF("order.dbf", encoding="cp866")]
check("dbfread order.dbf", got,
      [dict(ID="00000000042", POSITION=1, ORDER=12, PRICE=1234.56, TYPE=3)])

# --- tables of python3-dbf, read by our engine ------------------------------------
PY_ROWS = [
    ("Петров", 7, 1.25, datetime.date(2023, 12, 31), True, "памятка из python " * 10),
    ("Blank", -1, 0.0, None, False, ""),
]
for dbf_type in ("db3", "fp"):
    name = f"py_{dbf_type}.dbf"
    table = dbf.Table(name, "NAME C(20); QTY N(6,0); PRICE N(10,2); BORN D; OK L; INFO M",
                      dbf_type=dbf_type, codepage="cp866")
    table.open(dbf.READ_WRITE)
    for row in PY_ROWS:
        table.append(row)
    table.close()
    dumped = [json.loads(line) for line in tool("dump", name).splitlines()]
    check(f"ours {name} count", len(dumped), len(PY_ROWS))
    for rec, row in zip(dumped, PY_ROWS):
        v = rec["values"]
        want = dict(NAME=row[0], QTY=row[1], PRICE=row[2],
                    BORN=row[3].strftime("%Y%m%d") if row[3] else "", OK=row[4], INFO=row[5])
        for field, value in want.items():
            check(f"ours {name} #{rec['recno']} {field}", v[field], value)

# Visual FoxPro: backlink area and binary fields.
table = dbf.Table("py_vfp.dbf", "NAME C(10); CNT I; RATE B; WHEN T; MONEY Y; INFO M",
                  dbf_type="vfp", codepage="cp866")
table.open(dbf.READ_WRITE)
table.append(("Тест", -42, 2.5, datetime.datetime(2024, 1, 15, 1, 2, 3), 12.5, "мемо vfp"))
table.close()
rec = json.loads(tool("dump", "py_vfp.dbf").splitlines()[0])["values"]
check("ours py_vfp.dbf", rec, dict(NAME="Тест", CNT=-42, RATE=2.5, WHEN="15.01.2024 01:02:03",
                                   MONEY=12.5, INFO="мемо vfp"))

for f in failures:
    print("FAIL", f)
print(f"{checks - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
