#!/usr/bin/python3
"""The structure of HTML files as a browser's parser (html5lib) reads them, printed as JSON.

For each file given: the encoding the parser chose, the parse errors, the title, the META elements,
the LINK elements, the number of SCRIPT elements in the head and in the body, the BODY's onload,
every DIV (style, class, text, pictures), every anchor (href, title, text), the rules of the STYLE
blocks, and the texts of the body that lie outside any DIV.
"""

import json
import sys

import html5lib


def text_of(element):
    return "".join(element.itertext())


def structure(path):
    with open(path, "rb") as f:
        data = f.read()
    parser = html5lib.HTMLParser(tree=html5lib.getTreeBuilder("etree"), namespaceHTMLElements=False)
    document = parser.parse(data)
    head = document.find("head")
    body = document.find("body")
    result = {
        "encoding": parser.documentEncoding,
        "errors": sorted({e[1] for e in parser.errors}),
        "title": text_of(head.find("title")) if head is not None and head.find("title") is not None else None,
        "metas": [dict(m.attrib) for m in document.iter("meta")],
        "links": [dict(l.attrib) for l in document.iter("link")],
        "head_scripts": len(head.findall("script")) if head is not None else 0,
        "body_scripts": len(body.findall(".//script")) if body is not None else 0,
        "script_text": "".join(text_of(s) for s in document.iter("script")),
        "onload": body.get("onload") if body is not None else None,
        "styles": "".join(text_of(s) for s in document.iter("style")),
        "divs": [],
        "anchors": [],
        "loose_text": "",
    }
    for div in document.iter("div"):
        result["divs"].append({
            "style": div.get("style"),
            "class": div.get("class"),
            "text": text_of(div),
            "imgs": [dict(i.attrib) for i in div.iter("img")],
            "hrs": [dict(h.attrib) for h in div.iter("hr")],
        })
    for a in document.iter("a"):
        result["anchors"].append({"href": a.get("href"), "title": a.get("title"), "text": text_of(a)})
    if body is not None:
        loose = [body.text or ""]
        for child in body:
            loose.append(child.tail or "")
        result["loose_text"] = "".join(loose).strip()
    return result


def main():
    print(json.dumps({path: structure(path) for path in sys.argv[1:]}, ensure_ascii=False))


if __name__ == "__main__":
    main()
