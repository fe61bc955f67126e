"""The fold job with Python's csv module: python3 py_fold.py INPUT OUTPUT [--flush-each]

Codes spill from the "transaction_codes" column into the blank-named columns
to its right; each row's codes are joined back into that column as a quote,
the first code, then a comma and each spill-over cell. With --flush-each
every record is handed to the file right after it is written, as Trellisk
does."""
import csv
import sys

flush_each = "--flush-each" in sys.argv[3:]

with open(sys.argv[1], newline="") as src, open(sys.argv[2], "w", newline="") as dst:
    reader = csv.reader(src)
    writer = csv.writer(dst, lineterminator="\n")
    header = next(reader)
    named = [i for i, name in enumerate(header) if name.strip()]
    code = next(i for i in named if header[i].strip().lower() == "codes")
    spill = [i for i, name in enumerate(header) if not name.strip()]
    writer.writerow(header[i] for i in named)
    if flush_each:
        dst.flush()
    for row in reader:
        out = [row[i].strip() for i in named]
        out[named.index(code)] = '"' + row[code] + "".join("," + row[i] for i in spill)
        writer.writerow(out)
        if flush_each:
            dst.flush()
