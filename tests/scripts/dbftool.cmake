# dbftool end to end on the fixtures of tests/data (copied into a work
# folder): every command, its output, exit codes and usage errors.
#
# Included from tests/CMakeLists.txt this file registers the test; run with
# "cmake -P" (CMAKE_SCRIPT_MODE_FILE set) it is the test, with TOOL, DATA and
# WORK defined.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  if(TARGET dbftool)
    add_test(NAME dbftool_tool
      COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target dbftool)
    set_tests_properties(dbftool_tool PROPERTIES FIXTURES_SETUP dbftool_e2e_built)
    add_test(NAME dbftool_e2e
      COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:dbftool>
              -DDATA=${CMAKE_CURRENT_SOURCE_DIR}/data
              -DWORK=${CMAKE_CURRENT_BINARY_DIR}/dbftool_e2e
              -P ${CMAKE_CURRENT_LIST_FILE})
    set_tests_properties(dbftool_e2e PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED dbftool_e2e_built)
  endif()
  return()
endif()

set(failures 0)

# run(<expected exit code> <output variable> args...): runs the tool in WORK.
# CMake splits arguments at ";": write it as "<S>" in arguments.
function(run expected out)
  set(args)
  foreach(a IN LISTS ARGN)
    string(REPLACE "<S>" "\\;" a "${a}")
    list(APPEND args "${a}")
  endforeach()
  execute_process(COMMAND ${TOOL} ${args} WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE code OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT code EQUAL expected)
    message(SEND_ERROR "dbftool ${ARGN}: exit ${code}, expected ${expected}\n${stdout}${stderr}")
  endif()
  set(${out} "${stdout}" PARENT_SCOPE)
  set(${out}_err "${stderr}" PARENT_SCOPE)
endfunction()

function(expect_contains what text needle)
  string(FIND "${text}" "${needle}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "${what}: no \"${needle}\" in:\n${text}")
  endif()
endfunction()

function(expect_lines what text count)
  string(REGEX MATCHALL "\n" newlines "${text}")
  list(LENGTH newlines n)
  if(NOT n EQUAL count)
    message(SEND_ERROR "${what}: ${n} lines, expected ${count}")
  endif()
endfunction()

function(expect_equal what got want)
  if(NOT "${got}" STREQUAL "${want}")
    message(SEND_ERROR "${what}: got \"${got}\", want \"${want}\"")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
foreach(f dbf/price_small.dbf cdx/price_small.cdx dbf/price_medium.dbf cdx/price_medium.cdx
          dbf/memo.dbf dbf/memo.fpt cdx/memo.cdx)
  file(COPY ${DATA}/${f} DESTINATION ${WORK})
endforeach()

# --- help and usage ----------------------------------------------------------------------
run(0 out help)
expect_contains("help" "${out}" "commands: append check create dump eval index info pack reindex seek zap")
foreach(cmd create append info dump seek index reindex pack zap check eval)
  run(0 out ${cmd} --help)
  expect_contains("${cmd} --help" "${out}" "dbftool ${cmd}")
endforeach()
run(2 out)
run(2 out frobnicate x.dbf)
run(2 out dump price_small.dbf --bogus)
expect_contains("unknown option" "${out_err}" "unknown option --bogus")
run(2 out dump)
run(2 out seek price_small.dbf KEY)
run(2 out index price_small.dbf "a<S>b<S>c")
run(2 out zap price_small.dbf)
run(1 out dump nothere.dbf)
expect_contains("missing table" "${out_err}" "Cannot find file")
run(1 out dump price_small.dbf --tag NOSUCH)
expect_contains("unknown tag" "${out_err}" "Cannot find index tag NOSUCH")
run(1 out dump price_small.dbf --filter ORDER)
expect_contains("non-boolean filter" "${out_err}" "Filter expression must return boolean result")

# --- info --------------------------------------------------------------------------------------
run(0 out info price_small.dbf)
expect_contains("info small" "${out}" "records 22\n")
expect_contains("info small" "${out}" "flags 0x01 structural-index")
expect_contains("info small" "${out}" "3 NAME C 100 0 @37")
expect_contains("info small" "${out}" "tag ORDER N 8 keys 15 key ORDER for ORDER>0")
expect_contains("info small" "${out}" "tag IDUNIQ C 11 unique keys 19 key ID")
run(0 out info price_medium.dbf)
expect_contains("info medium" "${out}" "records 5000\n")
run(0 out info memo.dbf)
expect_contains("info memo" "${out}" "version 0xF5")
expect_contains("info memo" "${out}" "memo file")
expect_contains("info memo" "${out}" "tag ID C 11 keys 30 key ID")

# --- dump ---------------------------------------------------------------------------------------
run(0 out dump price_small.dbf)
expect_lines("dump small" "${out}" 20)
expect_contains("dump small" "${out}" "{\"recno\": 1, \"deleted\": false, \"values\": {\"ID\": \"00000000001\", \"ARTICLE\": \"ART-0001\", \"NAME\": \"Молоко 3,2% 1л\", \"ORDER\": 5, \"PRICE\": 89.90,")
run(0 out dump price_small.dbf --deleted)
expect_lines("dump small --deleted" "${out}" 22)
expect_contains("dump small --deleted" "${out}" "{\"recno\": 4, \"deleted\": true")
run(0 out dump price_small.dbf --csv --recno --fields "ID<S>ORDER" --tag ORDER)
expect_lines("dump csv" "${out}" 16)
string(SUBSTRING "${out}" 0 60 head)
expect_equal("dump csv head" "${head}" "RECNO,DELETED,ID,ORDER\n5,,00000000005,1\n14,,00000000014,1\n21")
run(0 out dump price_small.dbf --csv --fields NAME --filter "UPPER(NAME)=UPPER(\"*молоко*\")")
expect_equal("dump mask filter" "${out}" "NAME\n\"Молоко 3,2% 1л\"\n\"молоко 3,2% 1л\"\n")
run(0 out dump price_small.dbf --csv --fields NAME --tag IDDESC --filter "TYPE=2")
expect_equal("dump tag and filter" "${out}" "NAME\ncoffee jacobs monarch 95g\nCoffee Jacobs Monarch 95g\n")
run(0 out dump price_small.dbf --ansi --csv --fields NAME --filter "RECNO()=1")
expect_contains("dump ansi" "${out}" "NAME\n")
run(0 out dump price_medium.dbf)
expect_lines("dump medium" "${out}" 4858)
run(0 out dump price_medium.dbf --deleted --csv)
expect_lines("dump medium csv" "${out}" 5001)
run(0 out dump memo.dbf --tag ID --csv --fields "ID<S>INFO" --filter "RECNO()=15")
expect_lines("dump memo" "${out}" 2)

# --- seek and eval ---------------------------------------------------------------------------------
run(0 out seek price_small.dbf "МОЛОКО" --tag NAME --csv --fields "ID")
expect_equal("seek prefix" "${out}" "ID\n00000000001\n")
run(3 out seek price_small.dbf "МОЛОКО" --tag NAME --exact)
expect_equal("seek exact" "${out}" "")
run(3 out seek price_small.dbf "МОЛОКО" --tag NAME --exact --near --csv --fields ID)
expect_equal("seek near" "${out}" "ID\n00000000001\n")
run(0 out seek price_small.dbf 8 --tag ORDER --csv --fields "ID")
expect_equal("seek number" "${out}" "ID\n00000000002\n")
run(0 out seek memo.dbf 00000000007 --tag ID --exact)
expect_contains("seek memo" "${out}" "\"recno\": 7")
run(0 out eval price_small.dbf "STR(ORDER,3)+\"|\"+UPPER(LEFT(NAME,5))" --tag ORDER --filter "ORDER<3")
expect_equal("eval" "${out}" "5\t  1|COFFE\n14\t  1|ZEBRA\n21\t  1|~TILD\n3\t  2|COFFE\n18\t  2|123 N\n")
run(0 out eval price_medium.dbf "PRICE*2")
expect_lines("eval medium" "${out}" 4858)
run(1 out eval price_small.dbf "NOSUCHFIELD+1")

# --- check, reindex, index ---------------------------------------------------------------------------
# The fixtures' NAME tags were built by a program whose UPPER keeps "ё":
# check finds exactly those keys, and a reindex makes the tags ours.
run(3 out check price_small.dbf)
expect_contains("check small" "${out}" "tag NAME: record 6: key")
expect_contains("check small" "${out}" "22 records (2 deleted), 8 tags: 2 problems")
run(0 out reindex price_small.dbf)
run(0 out check price_small.dbf)
expect_contains("check small after reindex" "${out}" "22 records (2 deleted), 8 tags: sound")
run(0 out check memo.dbf)
expect_contains("check memo" "${out}" "30 records (0 deleted), 1 tags: sound")
run(0 out reindex price_medium.dbf)
run(0 out check price_medium.dbf)
expect_contains("check medium" "${out}" "5000 records (142 deleted), 8 tags: sound")
run(0 out index price_small.dbf "extra.cdx<S>BYPRICE<S>PRICE<S>PRICE>100<S><S>desc" "extra.cdx<S>UID<S>ID<S><S>Unique<S>")
run(0 out dump price_small.dbf --index extra.cdx --tag byprice --csv --fields ID)
expect_lines("dump new tag" "${out}" 9)
expect_contains("dump new tag" "${out}" "ID\n00000000013\n00000000002\n00000000007\n")
run(0 out info price_small.dbf --index extra.cdx)
expect_contains("info new tags" "${out}" "tag UID C 11 unique keys 19 key ID")
run(0 out check price_small.dbf --index price_small.cdx --index extra.cdx)
expect_contains("check new tags" "${out}" "10 tags: sound")

# --- pack and zap -------------------------------------------------------------------------------------
run(0 out pack price_small.dbf --index price_small.cdx --index extra.cdx)
expect_equal("pack" "${out}" "2 records removed, 20 kept\n")
file(SIZE ${WORK}/price_small.dbf size)
math(EXPR want "482 + 20 * 264 + 1")
expect_equal("pack size" "${size}" "${want}")
run(0 out check price_small.dbf --index price_small.cdx --index extra.cdx)
expect_contains("check after pack" "${out}" "20 records (0 deleted), 10 tags: sound")
run(0 out pack price_medium.dbf)
expect_equal("pack medium" "${out}" "142 records removed, 4858 kept\n")
run(0 out zap memo.dbf --yes)
expect_equal("zap memo" "${out}" "30 records removed\n")
file(SIZE ${WORK}/memo.dbf size)
expect_equal("zap size" "${size}" "99")
file(SIZE ${WORK}/memo.fpt size)
expect_equal("zap memo file" "${size}" "512")
run(0 out check memo.dbf)
expect_contains("check after zap" "${out}" "0 records (0 deleted), 1 tags: sound")

# --- create, append and a table the tool made -----------------------------------------------------------
run(0 out create made.dbf fox "NAME<S>C<S>20<S>0" "QTY<S>N<S>6<S>0" "NOTE<S>M<S>10<S>0")
run(0 out append made.dbf "NAME=Болт M8" QTY=5 "NOTE=длинная памятка")
expect_equal("append" "${out}" "1\n")
run(0 out append made.dbf "NAME=Nut" QTY=7)
run(0 out index made.dbf "made.cdx<S>NAME<S>UPPER(NAME)<S><S><S>")
run(0 out dump made.dbf --tag NAME --csv)
expect_equal("made" "${out}" "NAME,QTY,NOTE\nNut,7,\nБолт M8,5,длинная памятка\n")
run(0 out check made.dbf)
expect_contains("check made" "${out}" "2 records (0 deleted), 1 tags: sound")

# --- tables written by other programs (tests/data/wild) ------------------------------------------
file(GLOB wild_tables ${DATA}/wild/*.dbf ${DATA}/wild/*.fpt ${DATA}/wild/*.cdx ${DATA}/wild/*.dbt
     ${DATA}/wild/*.dbc ${DATA}/wild/*.dct)
file(COPY ${wild_tables} DESTINATION ${WORK})

# Numeric fields without digits are empty values: null in JSON, 0 in arithmetic, a note in check.
run(0 out dump numeric_empty.dbf)
expect_contains("digitless dump" "${out}" "\"QTY\": null, \"CNT\": null")
run(0 out dump numeric_empty.dbf --csv)
expect_equal("digitless csv" "${out}" "NAME,QTY,CNT\nA,,\nB,1.50,3\nC,0.00,\n")
run(0 out eval numeric_empty.dbf "QTY+CNT")
expect_equal("digitless eval" "${out}" "1\t0\n2\t4.5\n3\t0\n")
run(0 out dump numeric_empty.dbf --filter "CNT=0" --csv --fields NAME)
expect_equal("digitless filter" "${out}" "NAME\nA\nC\n")
run(0 out check numeric_empty.dbf)
expect_contains("digitless check" "${out}" "note: record 1 field QTY: no digits '.', read as empty")
expect_contains("digitless check" "${out}" "3 records (0 deleted), 0 tags: sound")

# A header counting more records than the file holds: data was lost.
run(3 out check truncated.dbf)
expect_contains("truncated check" "${out}" "table: the header says 5 records, the file holds 3: the file is cut short")
run(0 out dump truncated.dbf --csv)
expect_equal("truncated dump" "${out}" "NAME\nA\nB\nC\n")

# Refusals: the engine's message, then the reason.
foreach(case "bad_version.dbf|unknown version byte 0x02"
             "bad_reclen0.dbf|the record length is 0"
             "bad_noterm.dbf|no terminator (0x0D) after the field descriptors"
             "bad_pastheader.dbf|the field descriptors run past the header length 65"
             "dbase7.dbf|a dBase 7 table (48-byte field descriptors)"
             "vfp9_varchar.dbf|field NOTE has type V")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 table)
  list(GET parts 1 reason)
  run(1 out info ${table})
  expect_contains("refused ${table}" "${out_err}" "Table Header for ")
  expect_contains("refused ${table}" "${out_err}" "dbftool info: reason: ${reason}")
endforeach()

# Visual FoxPro tables with auto-increment fields (0x31) and of version 9 (0x32).
run(0 out info vfp_autoinc.dbf)
expect_contains("0x31 info" "${out}" "version 0x31")
run(0 out dump vfp_autoinc.dbf --filter "NAME='Boris'" --csv)
expect_equal("0x31 filter" "${out}" "ID,NAME\n2,Boris\n")
run(0 out check vfp_autoinc.dbf)
expect_contains("0x31 check" "${out}" "3 records (0 deleted), 0 tags: sound")
run(0 out dump vfp9.dbf --csv)
expect_equal("0x32 dump" "${out}" "ID,NAME\n7,Gleb\n")

# General fields: FPT blocks of type 2 are objects, not bad memos.
run(0 out check general.dbf)
expect_contains("general check" "${out}" "2 records (0 deleted), 0 tags: sound")

# Cyrillic field names in the table's code page: 866, or 1251 with --ansi.
run(0 out info cyrillic866.dbf)
expect_contains("cyrillic info" "${out}" "1 ЦЕНА N 6 2 @1\n2 ТОВАР C 6 0 @7")
run(0 out dump cyrillic866.dbf --fields ТОВАР<S>ЦЕНА)
expect_equal("cyrillic dump" "${out}" "{\"recno\": 1, \"deleted\": false, \"values\": {\"ТОВАР\": \"Хлеб\", \"ЦЕНА\": 1.50}}\n")
run(0 out eval cyrillic866.dbf "ЦЕНА*2")
expect_equal("cyrillic eval" "${out}" "1\t3\n")
run(0 out dump cyrillic1251.dbf --ansi --csv --filter "ЦЕНА>1 .AND. ТОВАР='Хлеб'")
expect_equal("cyrillic 1251" "${out}" "ЦЕНА,ТОВАР\n1.50,Хлеб\n")

# Visual FoxPro's binary types in expressions and tags (integer keys in four bytes).
run(0 out eval binary.dbf "STR(ORDERID)")
expect_equal("binary str" "${out}" "1\t     10248\n2\t        -5\n3\t         3\n")
run(0 out eval binary.dbf "EMPTY(SHIPPED)")
expect_equal("binary empty" "${out}" "1\t.F.\n2\t.T.\n3\t.F.\n")
run(0 out eval binary.dbf "SHIPPED")
expect_equal("binary datetime" "${out}" "1\t20000101 01:02:03\n2\t\n3\t20000102 00:00:00\n")
run(0 out dump binary.dbf --filter "ORDERID=10248" --fields ORDERID --csv)
expect_equal("binary filter" "${out}" "ORDERID\n10248\n")
run(0 out index binary.dbf "binary.cdx<S>ID<S>ORDERID<S><S><S>" "binary.cdx<S>SHIP<S>SHIPPED<S><S><S>")
run(0 out info binary.dbf)
expect_contains("binary info" "${out}" "tag ID I 4 keys 3 key ORDERID")
expect_contains("binary info" "${out}" "tag SHIP T 8 keys 3 key SHIPPED")
run(0 out seek binary.dbf 3 --tag ID --fields ORDERID --csv)
expect_equal("binary seek" "${out}" "ORDERID\n3\n")
run(0 out seek binary.dbf "20000101 01:02:03" --tag SHIP --exact --fields ORDERID --csv)
expect_equal("binary seek time" "${out}" "ORDERID\n10248\n")
run(3 out seek binary.dbf 4 --tag ID --exact)
run(0 out dump binary.dbf --tag ID --fields ORDERID --csv)
expect_equal("binary order" "${out}" "ORDERID\n-5\n3\n10248\n")
run(0 out check binary.dbf)
expect_contains("binary check" "${out}" "3 records (0 deleted), 2 tags: sound")

# A tag whose expression does not compile is set aside; the file's other tags work.
run(0 out info binary.dbf --index binary_oddtag.cdx)
expect_contains("odd tag info" "${out}" "tag ID I 4 keys 3 key ORDERID\ntag ODD unusable: Index tag ODD (key XYZ(ORDERID)) cannot be used: there is no function XYZ\n")
run(0 out dump binary.dbf --index binary_oddtag.cdx --tag ID --fields ORDERID --csv)
expect_equal("odd tag dump" "${out}" "ORDERID\n-5\n3\n10248\n")
run(1 out dump binary.dbf --index binary_oddtag.cdx --tag ODD)
expect_contains("odd tag refused" "${out_err}" "Index tag ODD (key XYZ(ORDERID)) cannot be used: there is no function XYZ")
run(0 out check binary.dbf --index binary_oddtag.cdx)
expect_contains("odd tag check" "${out}" "note: Index tag ODD (key XYZ(ORDERID)) cannot be used: there is no function XYZ; its keys are not checked")
expect_contains("odd tag check" "${out}" "3 records (0 deleted), 2 tags: sound")

# Tags on nullable fields: keys carry FoxPro's null flag byte; null is shown as null.
run(0 out dump nullable.dbf)
expect_contains("nullable dump" "${out}" "{\"recno\": 2, \"deleted\": false, \"values\": {\"NAME\": null}}")
run(0 out index nullable.dbf "nullable.cdx<S>NAME<S>NAME<S><S><S>")
run(0 out info nullable.dbf)
expect_contains("nullable info" "${out}" "tag NAME C 7 keys 3 key NAME")
run(0 out seek nullable.dbf Bor --tag NAME --csv)
expect_equal("nullable seek" "${out}" "NAME\nBoris\n")
run(0 out dump nullable.dbf --tag NAME --csv)
expect_equal("nullable order" "${out}" "NAME\n\nAnna\nBoris\n")
run(0 out check nullable.dbf)
expect_contains("nullable check" "${out}" "3 records (0 deleted), 1 tags: sound")

# Null values of every type are JSON null, apart from empty texts and zeros;
# tags on nullable integer and numeric fields check sound.
run(0 out dump nulltypes.dbf)
expect_contains("null types dump" "${out}" "{\"recno\": 2, \"deleted\": false, \"values\": {\"NAME\": null, \"QTY\": null, \"DAY\": null, \"ID\": null, \"OK\": null, \"CODE\": \"B2\"}}")
expect_contains("null types dump" "${out}" "\"values\": {\"NAME\": \"\", \"QTY\": 0, \"DAY\": null, \"ID\": -3, \"OK\": false, \"CODE\": \"C3\"}}")
run(0 out index nulltypes.dbf "nulltypes.cdx<S>ID<S>ID<S><S><S>" "nulltypes.cdx<S>QTY<S>QTY<S><S><S>" "nulltypes.cdx<S>DAY<S>DAY<S><S><S>")
run(0 out info nulltypes.dbf)
expect_contains("null types info" "${out}" "tag ID I 5 keys 3 key ID")
run(0 out dump nulltypes.dbf --tag ID --csv --fields ID)
expect_equal("null types order" "${out}" "ID\n\n-3\n7\n")
run(0 out check nulltypes.dbf)
expect_contains("null types check" "${out}" "3 records (0 deleted), 3 tags: sound")

# A table of a database container: its long field names come from the
# container; without it, from the first 10 letters of the stored names.
run(0 out info contacts.dbf)
expect_contains("container info" "${out}" "database container ..\\wild\\shop.dbc\n")
expect_contains("container info" "${out}" "3 CONTACT_TY I 4 0 @13 contact_type_id\n")
run(0 out index contacts.dbf "contacts.cdx<S>TYPE<S>contact_type_id<S><S><S>" "contacts.cdx<S>KEY<S>BINTOC(contact_type_id)+contacts.contact_title<S><S><S>")
run(0 out dump contacts.dbf --tag TYPE --csv --fields CONTACT_TI)
expect_equal("container order" "${out}" "CONTACT_TI\nMr\nMs\nDr\n")
run(0 out check contacts.dbf)
expect_contains("container check" "${out}" "3 records (0 deleted), 2 tags: sound")
file(REMOVE ${WORK}/shop.dbc)
run(0 out info contacts.dbf)
expect_contains("no container info" "${out}" "database container ..\\wild\\shop.dbc (not there: long names by their first 10 letters)\n")
run(0 out eval contacts.dbf "customer_name+STR(contact_type_id,3)")
expect_equal("no container eval" "${out}" "1\tOrlova    2\n2\tPetrov   -1\n3\tAbramov   2\n")
run(0 out check contacts.dbf)
expect_contains("no container check" "${out}" "3 records (0 deleted), 2 tags: sound")
