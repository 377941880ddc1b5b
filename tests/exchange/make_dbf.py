# Writes a dBase table of the given level with its memo file, from a JSON description, with
# nothing but the standard library (the table the import reads is made by other means than
# the program's own writer):
#   {"version": 131 | 139, "fields": [[name, type, length, decimals], ...],
#    "records": [[value, ...], ...]}    values: numbers, texts (Windows-1252), null
# 0x83 (dBase III+) gets a dBase III memo file (texts ended by 1A 1A), 0x8B (dBase IV) a dBase IV
# one (FF FF 08 00 and the length before each text).
import json
import struct
import sys

BLOCK = 512


def memo_file(version, texts):
    blocks = [b"\0" * BLOCK]
    pointers = []
    for text in texts:
        if text is None:
            pointers.append(None)
            continue
        data = text.encode("cp1252")
        if version == 0x83:
            data += b"\x1a\x1a"
        else:
            data = b"\xff\xff\x08\x00" + struct.pack("<I", len(data) + 8) + data
        data += b"\0" * (-len(data) % BLOCK)
        pointers.append(len(blocks))
        blocks.extend(data[i:i + BLOCK] for i in range(0, len(data), BLOCK))
    head = bytearray(blocks[0])
    head[0:4] = struct.pack("<I", len(blocks))
    if version != 0x83:
        head[20:22] = struct.pack("<H", BLOCK)
    blocks[0] = bytes(head)
    return b"".join(blocks), pointers


def cell(kind, length, decimals, value):
    if value is None:
        return b" " * length
    if kind in "NF":
        text = ("%.*f" % (decimals, value)).encode("ascii")
        return text.rjust(length)
    if kind == "M":
        return (b"%d" % value).rjust(length)
    return value.encode("cp1252").ljust(length)


def main(description, target, memo_target):
    table = json.loads(description)
    version, fields, records = table["version"], table["fields"], table["records"]
    memo_columns = [i for i, f in enumerate(fields) if f[1] == "M"]
    texts = [r[i] for r in records for i in memo_columns]
    memo, pointers = memo_file(version, texts)
    pointer = iter(pointers)
    record_length = 1 + sum(f[2] for f in fields)
    header_length = 32 + 32 * len(fields) + 1
    out = bytearray(struct.pack("<B3BIHH", version, 126, 5, 17, len(records), header_length, record_length))
    out += b"\0" * 17 + bytes([0x57 if version != 0x83 else 0x03]) + b"\0\0"
    for name, kind, length, decimals in fields:
        out += name.encode("ascii").ljust(11, b"\0") + kind.encode("ascii") + b"\0" * 4
        out += bytes([length, decimals]) + b"\0" * 14
    out += b"\r"
    for record in records:
        out += b" "
        for (name, kind, length, decimals), value in zip(fields, record):
            out += cell(kind, length, decimals, next(pointer) if kind == "M" else value)
    out += b"\x1a"
    with open(target, "wb") as f:
        f.write(out)
    if memo_columns:
        with open(memo_target, "wb") as f:
            f.write(memo)


main(sys.argv[1], sys.argv[2], sys.argv[3])
