"""The copy job with Python's csv module: python3 py_copy.py INPUT OUTPUT [--flush-each]

With --flush-each every record is handed to the file right after it is
written, as Trellisk does; without, the file object buffers as usual."""
import csv
import sys

flush_each = "--flush-each" in sys.argv[3:]
with open(sys.argv[1], newline="") as src, open(sys.argv[2], "w", newline="") as dst:
    writer = csv.writer(dst, lineterminator="\n")
    if flush_each:
        for row in csv.reader(src):
            writer.writerow(row)
            dst.flush()
    else:
        writer.writerows(csv.reader(src))
