"""The tables of one help folder: its title, topics, contents and context map.

contexts.txt: one line per context number a program opens:
    NUMBER  TOPIC.htm  what opens it
toc.txt: "Title=..." first, then one topic file a line, nested by two spaces
per level; every topic of the folder appears there exactly once.
"""
import os
from collections import namedtuple

Tables = namedtuple("Tables", "title topics toc contexts")


def _lines(path):
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.rstrip("\n")
            if line.strip() and not line.lstrip().startswith("#"):
                yield line


def load(folder):
    title, toc = "", []
    for line in _lines(os.path.join(folder, "toc.txt")):
        if line.startswith("Title="):
            title = line[len("Title="):].strip()
            continue
        indent = len(line) - len(line.lstrip(" "))
        if indent % 2:
            raise ValueError("toc.txt: odd indentation: " + line)
        toc.append((indent // 2, line.strip()))
    contexts = []
    for line in _lines(os.path.join(folder, "contexts.txt")):
        fields = line.split(None, 2)
        contexts.append((int(fields[0]), fields[1]))
    topics = sorted(f for f in os.listdir(folder) if f.endswith(".htm"))
    return Tables(title, topics, toc, contexts)
