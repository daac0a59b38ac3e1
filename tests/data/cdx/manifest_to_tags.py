#!/usr/bin/env python3
"""Converts a fixture manifest (JSON) into the plain text the index tests read.

Usage: manifest_to_tags.py MANIFEST.json > NAME.tags

For every tag: its header facts, the record numbers in tag order and, for
character tags built with UPPER, the keys (UTF-8, one per line) so that the
tests can tell equal keys apart from merely adjacent ones.
"""
import json
import sys

manifest = json.load(open(sys.argv[1], encoding="utf-8"))
out = sys.stdout
out.write(f"records {manifest['reccount']}\n")
for tag in manifest["tags"]:
    out.write(f"tag {tag['name']}\n")
    out.write(f"key {tag['key']}\n")
    out.write(f"for {tag['for']}\n")
    out.write(f"unique {int(tag['unique'])}\n")
    out.write(f"descending {int(tag['descending'])}\n")
    out.write(f"type {tag['key_type']}\n")
    out.write(f"length {tag['key_size']}\n")
    out.write(f"count {tag['key_count']}\n")
    out.write("order " + " ".join(str(r) for r in tag["recnos"]) + "\n")
    if "UPPER(" in tag["key"]:
        out.write("keys\n")
        for key in tag["keys"]:
            out.write(key + "\n")
    out.write("end\n")
