"""The pivot job with Python's csv module: python3 py_pivot.py INPUT OUTPUT

One row per (patient, visit), one column per question in order of first
appearance, the later answer winning; patient, visit and sex from the
encounter's first answer."""
import csv
import sys

with open(sys.argv[1], newline="") as src:
    reader = csv.reader(src)
    header = [name.strip().lower() for name in next(reader)]
    pid, visit, sex, question, answer = (
        header.index(n) for n in ("patient id", "visit", "sex", "question", "answer"))
    questions = {}
    encounters = {}
    for row in reader:
        q = row[question].strip()
        questions.setdefault(q, len(questions))
        key = (row[pid].strip(), row[visit].strip())
        encounter = encounters.get(key)
        if encounter is None:
            encounter = encounters[key] = ([row[pid], row[visit], row[sex]], {})
        encounter[1][q] = row[answer]

with open(sys.argv[2], "w", newline="") as dst:
    writer = csv.writer(dst, lineterminator="\n")
    writer.writerow(["Patient ID", "Visit", "Sex", *questions])
    for fixed, answers in encounters.values():
        writer.writerow(fixed + [answers.get(q, "") for q in questions])
