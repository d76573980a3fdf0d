#!/usr/bin/env python3
"""Reads WebVTT files with an independent parser (Debian's python3-webvtt)
and prints their cues as JSON: start, end, identifier and the cue text with
its character references decoded (html.unescape), lines joined by LF.

Exit status 0 when every file parsed, 1 when one did not (the reason on
stderr), 2 when the parser is not installed.

    check_webvtt.py clip.vtt [clip.chapters.vtt ...]
"""
import html
import json
import sys

try:
    import webvtt
except ImportError:
    print("python3-webvtt is not installed", file=sys.stderr)
    sys.exit(2)


def cues(path):
    return [{"start": c.start, "end": c.end, "identifier": c.identifier or "",
             "text": html.unescape("\n".join(c.lines))}
            for c in webvtt.read(path)]


def main(paths):
    result = {}
    for path in paths:
        try:
            result[path] = cues(path)
        except Exception as error:  # the parser's own errors and any other
            print(f"{path}: {error}", file=sys.stderr)
            return 1
    json.dump(result, sys.stdout, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
