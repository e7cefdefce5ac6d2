#!/usr/bin/env python3
"""Fills unfinished entries of a .ts file from a tab-separated list
(source<TAB>translation per line). Usage: translate-ts.py FILE.ts LIST.tsv"""
import sys
import xml.etree.ElementTree as ET

ts_path, list_path = sys.argv[1], sys.argv[2]
pairs = {}
with open(list_path, encoding="utf-8") as f:
    for line in f:
        line = line.rstrip("\n")
        if "\t" in line:
            src, dst = line.split("\t", 1)
            pairs[src] = dst

tree = ET.parse(ts_path)
missing = []
for msg in tree.getroot().iter("message"):
    src = msg.findtext("source")
    tr = msg.find("translation")
    if src in pairs:
        tr.text = pairs[src]
        tr.attrib.pop("type", None)
    elif tr.get("type") == "unfinished":
        missing.append(src)

with open(ts_path, "wb") as f:
    f.write(b'<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
    tree.write(f, encoding="utf-8", xml_declaration=False)
for m in missing:
    print("untranslated:", m)
