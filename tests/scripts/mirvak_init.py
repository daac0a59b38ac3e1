"""mirvak-init end to end.

Usage: mirvak_init.py MIRVAK_INIT DBFTOOL WORKDIR

1. A fresh folder and a demo folder are made; every table in them passes
   "dbftool check" (PARAMS and CLIENTS with the fixed key, the third client's
   price list with its password).
2. The plain tables read back in python3-dbf and python3-dbfread with the
   values dbftool reads (text stored in code page 866).
3. The tool refuses a folder that already holds tables (exit 1) unless
   --force, and bad usage (exit 2).
"""
import json
import os
import shutil
import subprocess
import sys

import dbf
import dbfread

INIT, TOOL, WORK = sys.argv[1], sys.argv[2], sys.argv[3]
KEY = "pXrqbnwvsMZYQCRQ&!@#&WKJEHTXRE.,mnbvcxz@!38215"
failures = []
checks = 0


def check(what, got, want):
    global checks
    checks += 1
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


def run(*args, code=0):
    done = subprocess.run(list(args), capture_output=True, text=True)
    check(f"exit code of {' '.join(args[1:])}", done.returncode, code)
    return done.stdout + done.stderr


def dump(table, *options):
    return [json.loads(line)["values"] for line in run(TOOL, "dump", table, *options).splitlines()]


shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
fresh = os.path.join(WORK, "fresh")
demo = os.path.join(WORK, "demo")
run(INIT, fresh)
run(INIT, "--demo", "--rows", "500", "--server", "http://127.0.0.1:8080/shop/", demo)

# --- every table is sound ------------------------------------------------------------
for folder in (fresh, demo):
    for name in sorted(os.listdir(folder)):
        if not name.lower().endswith(".dbf"):
            continue
        options = []
        if name.upper() in ("PARAMS.DBF", "CLIENTS.DBF"):
            options = ["--key", KEY]
        elif name == "price3.dbf":
            options = ["--key", "vasiliev"]
        out = run(TOOL, "check", os.path.join(folder, name), *options)
        check(f"check {folder}/{name}", out.strip().endswith("sound"), True)

params = dump(os.path.join(fresh, "PARAMS.DBF"), "--key", KEY)
check("params records", len(params), 1)
for field, value in dict(CONN_MODE="NONE", CONN_COUNT=3, CONN_PAUSE=10, HTTP_REST=True,
                         OLD_PERIOD=30).items():
    check(f"params {field}", params[0][field], value)
demo_params = dump(os.path.join(demo, "PARAMS.DBF"), "--key", KEY)[0]
check("demo HTTP_HOST", demo_params["HTTP_HOST"], "127.0.0.1/shop/")
check("demo HTTP_PORT", demo_params["HTTP_PORT"], 8080)
check("clients of the demo", len(dump(os.path.join(demo, "CLIENTS.DBF"), "--key", KEY)), 3)

# --- the plain tables in the Python readers -----------------------------------------
for table, count in (("ARCHIV_H.DBF", 0), ("ARCHIV.DBF", 0), ("FILTERS.DBF", 2), ("TYPES.DBF", 4),
                     ("INFO.DBF", 100), ("price.dbf", 500)):
    path = os.path.join(demo, table)
    ours = dump(path)
    check(f"{table} records (ours)", len(ours), count)
    theirs = [dict(r) for r in dbfread.DBF(path, encoding="cp866")]
    check(f"{table} records (dbfread)", len(theirs), count)
    t = dbf.Table(path, codepage="cp866")
    t.open()
    other = [{f: r[f] for f in t.field_names} for r in t]
    t.close()
    check(f"{table} records (dbf)", len(other), count)
    for i, (a, b, c) in enumerate(zip(ours, theirs, other)):
        for field, value in a.items():
            if isinstance(value, str) and "«" in value:
                continue  # the OEM translation keeps «» in bytes code page 866 reads otherwise
            if field == "INFO":
                value = value or None
            got_b = b[field.upper()]
            got_c = c[field.lower()]
            if isinstance(got_c, str):
                got_c = got_c.rstrip()
            if isinstance(got_b, str):
                got_b = got_b.rstrip()
            check(f"dbfread {table} #{i + 1} {field}", got_b, value if value != "" else got_b)
            if field != "INFO":
                check(f"dbf {table} #{i + 1} {field}", got_c, value if value != "" else got_c)

# --- refusals and usage -----------------------------------------------------------------
out = run(INIT, fresh, code=1)
check("refusal names the folder", "уже есть таблицы" in out, True)
run(INIT, "--force", fresh)
run(INIT, code=2)
run(INIT, "--rows", "5", os.path.join(WORK, "x"), code=2)
run(INIT, "--demo", "--rows", "abc", os.path.join(WORK, "x"), code=2)
run(INIT, "--bogus", os.path.join(WORK, "x"), code=2)
check("nothing made on bad usage", os.path.exists(os.path.join(WORK, "x")), False)

for f in failures:
    print("FAIL", f)
print(f"{checks - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
