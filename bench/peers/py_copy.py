"""The copy job with Python's csv module: python3 py_copy.py INPUT OUTPUT"""
import csv
import sys

with open(sys.argv[1], newline="") as src, open(sys.argv[2], "w", newline="") as dst:
    csv.writer(dst, lineterminator="\n").writerows(csv.reader(src))
