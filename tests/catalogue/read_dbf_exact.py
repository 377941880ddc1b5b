# Reads a dBase table with python3-dbfread, numbers kept as the digits the file holds (dbfread's own
# parser makes floats of them): prints {"fields": [...], "records": [[...]]} as JSON, dates in ISO form.
import datetime
import json
import sys

import dbfread


class Digits(dbfread.FieldParser):
    def parseN(self, field, data):
        text = data.strip().decode("ascii")
        return text or None

    parseF = parseN


table = dbfread.DBF(sys.argv[1], char_decode_errors="strict", parserclass=Digits)


def plain(v):
    if isinstance(v, (datetime.date, datetime.datetime)):
        return v.isoformat()
    return v


print(json.dumps({
    "fields": [[f.name, f.type, f.length, f.decimal_count] for f in table.fields],
    "records": [[plain(v) for v in r.values()] for r in table],
}))
