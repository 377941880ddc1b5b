# Reads an ASCII text table by its schema file (.SCH beside it, any letter case), on its own:
# prints {"fields": [[name, type, width, decimals]], "rows": [[values]]} as JSON, dates and times in
# ISO form. Exits with a message when a line or a value does not follow the schema: lines must end
# in CR LF, the bytes are Windows-1252, texts are quoted and fit their width, numbers carry exactly
# their declared decimals.
import datetime
import json
import os
import re
import sys


def fail(message):
    sys.stderr.write(message + "\n")
    sys.exit(1)


def schema_file(data):
    folder, name = os.path.split(data)
    wanted = os.path.splitext(name)[0].lower() + ".sch"
    for entry in os.listdir(folder or "."):
        if entry.lower() == wanted:
            return os.path.join(folder, entry)
    fail("no schema file beside " + data)


def read_schema(path):
    raw = open(path, "rb").read()
    if b"\n" in raw.replace(b"\r\n", b""):
        fail("schema lines must end in CR LF")
    settings, fields = {}, []
    for line in raw.decode("cp1252").split("\r\n")[1:]:
        if not line:
            continue
        key, value = [part.strip() for part in line.split("=", 1)]
        if re.fullmatch(r"Field\d+", key):
            name, kind, width, decimals, _offset = value.rsplit(",", 4)
            fields.append([name, kind, int(width), int(decimals)])
        else:
            settings[key.upper()] = value
    if settings.get("FILETYPE") != "VARYING":
        fail("only the VARYING form is read here")
    return settings["DELIMITER"], settings["SEPARATOR"], fields


def records(text, delimiter, separator):
    """Records of the data as lists of (text, quoted) pairs. A quoted text may hold line ends;
    outside quotes a record ends with CR LF and nothing else."""
    i, n = 0, len(text)
    while i < n:
        values = []
        while True:
            if text.startswith(delimiter, i):
                value, i = "", i + 1
                while True:
                    end = text.find(delimiter, i)
                    if end < 0:
                        fail("unclosed text at %d" % i)
                    value += text[i:end]
                    i = end + 1
                    if text.startswith(delimiter, i):
                        value += delimiter
                        i += 1
                        continue
                    break
                values.append((value, True))
            else:
                stops = (text.find(separator, i), text.find("\r", i), text.find("\n", i))
                ends = [e for e in stops if e >= 0]
                end = min(ends) if ends else n
                values.append((text[i:end], False))
                i = end
            if text.startswith("\r\n", i):
                i += 2
                break
            if not text.startswith(separator, i):
                fail("separator or CR LF expected at %d: %r" % (i, text[i:i + 20]))
            i += 1
        yield values


def value(text, quoted, field):
    name, kind, width, decimals = field
    if not quoted and text == "":
        return None
    if kind == "CHAR":
        if not quoted:
            fail("%s: text without quotes: %r" % (name, text))
        if len(text.encode("cp1252")) > width:
            fail("%s: %d characters in CHAR %d" % (name, len(text), width))
        return text
    if quoted:
        fail("%s: %s value in quotes" % (name, kind))
    if len(text) > width:
        fail("%s: %r wider than %d" % (name, text, width))
    if kind in ("SHORT", "LONGINT") or (kind == "NUMBER" and decimals == 0):
        if not re.fullmatch(r"-?\d+", text):
            fail("%s: %r is not an integer" % (name, text))
        return int(text)
    if kind in ("NUMBER", "FLOAT"):
        if not re.fullmatch(r"-?\d+\.\d{%d}" % decimals, text):
            fail("%s: %r has not %d decimals" % (name, text, decimals))
        return float(text)
    if kind == "DATE":
        return datetime.datetime.strptime(text, "%m/%d/%Y").date().isoformat()
    if kind == "TIME":
        return datetime.datetime.strptime(text, "%H:%M:%S").time().isoformat()
    if kind == "TIMESTAMP":
        return datetime.datetime.strptime(text, "%m/%d/%Y %H:%M:%S").isoformat()
    if kind == "BOOL":
        if text not in ("T", "F"):
            fail("%s: %r is not T or F" % (name, text))
        return text == "T"
    fail("%s: unknown type %s" % (name, kind))


def main():
    data = sys.argv[1]
    delimiter, separator, fields = read_schema(schema_file(data))
    raw = open(data, "rb").read()
    if raw and not raw.endswith(b"\r\n"):
        fail("the last line has no CR LF")
    rows = []
    for values in records(raw.decode("cp1252"), delimiter, separator):
        if len(values) != len(fields):
            fail("%d values for %d fields in row %d" % (len(values), len(fields), len(rows) + 1))
        rows.append([value(text, quoted, field) for (text, quoted), field in zip(values, fields)])
    print(json.dumps({"fields": fields, "rows": rows}))


main()
