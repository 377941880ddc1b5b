# Prints a workbook as JSON: per sheet its name, frozen cell, column widths and every cell's value,
# kind and number format; and the look of the first caption cell.
import datetime
import json
import sys

import openpyxl


def kind(cell):
    if cell.value is None:
        return "empty"
    if cell.is_date:
        return "date"
    if isinstance(cell.value, bool):
        return "bool"
    if isinstance(cell.value, (int, float)):
        return "number"
    return "text"


def value(cell):
    v = cell.value
    if isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
        return v.isoformat()
    return v


book = openpyxl.load_workbook(sys.argv[1])
sheets = []
for sheet in book.worksheets:
    rows = [[{"v": value(c), "t": kind(c), "f": c.number_format} for c in row] for row in sheet.iter_rows()]
    widths = {key: dim.width for key, dim in sheet.column_dimensions.items()}
    sheets.append({"name": sheet.title, "freeze": sheet.freeze_panes, "widths": widths, "rows": rows})
first = book.worksheets[0]["A1"]
header = {
    "pattern": first.fill.fill_type,
    "fill": first.fill.fgColor.rgb if first.fill.fill_type else None,
    "font": first.font.color.rgb if first.font.color is not None else None,
    "bold": bool(first.font.b),
    "italic": bool(first.font.i),
}
print(json.dumps({"sheets": sheets, "header": header}))
