#!/usr/bin/env python3
"""Builds one compiled HTML help file from a folder of topics.

    make_help.py SOURCE_DIR STYLE_CSS WORK_DIR OUTPUT.chm

SOURCE_DIR holds the topics (*.htm), `contexts.txt` (the context numbers the
program opens and the topic each one shows) and `toc.txt` (the table of
contents, one topic file a line, nested by two spaces). From them this writes
the help project (.hhp with its [MAP] and [ALIAS] sections), the contents
(.hhc) and the index (.hhk) into WORK_DIR, compiles it with chmcmd and
writes OUTPUT.chm.

chmcmd stores each context's topic as the project folder's absolute path on
the build machine plus the file name, which no help viewer can find inside
the file. The compiled file is therefore read back and written again with the
context strings made relative to the file ("/topic.htm"), every stream kept
as it was; the rewritten file stores every topic and index stream
uncompressed. chmcmd also keeps one context number per topic, so the
context map (#IVB) is written again from the whole table.
"""
import html
import os
import re
import shutil
import struct
import subprocess
import sys

import helptables


def topic_title(path):
    with open(path, encoding="utf-8") as f:
        m = re.search(r"<title>(.*?)</title>", f.read(), re.S | re.I)
    return html.unescape(m.group(1).strip()) if m else ""


def topic_keywords(path):
    with open(path, encoding="utf-8") as f:
        m = re.search(r'<meta\s+name="keywords"\s+content="([^"]*)"', f.read(), re.I)
    if not m:
        return []
    return [k.strip() for k in html.unescape(m.group(1)).split(";") if k.strip()]


def sitemap_entry(name, local):
    return ('<LI><OBJECT type="text/sitemap"><param name="Name" value="%s">'
            '<param name="Local" value="%s"></OBJECT>\n' % (html.escape(name), local))


def write_contents(path, toc, titles):
    out = ['<!DOCTYPE HTML PUBLIC "-//IETF//DTD HTML//EN">\n<HTML><HEAD></HEAD><BODY>\n<UL>\n']
    depth = 0
    for level, name in toc:
        while depth < level:
            out.append("<UL>\n")
            depth += 1
        while depth > level:
            out.append("</UL>\n")
            depth -= 1
        out.append(sitemap_entry(titles[name], name))
    out.append("</UL>\n" * depth)
    out.append("</UL>\n</BODY></HTML>\n")
    with open(path, "w", encoding="utf-8") as f:
        f.write("".join(out))


def write_index(path, topics, titles, keywords):
    entries = []
    for name in topics:
        entries.append((titles[name], name))
        entries.extend((k, name) for k in keywords[name])
    entries.sort(key=lambda e: (e[0].lower(), e[1]))
    out = ['<!DOCTYPE HTML PUBLIC "-//IETF//DTD HTML//EN">\n<HTML><HEAD></HEAD><BODY>\n<UL>\n']
    out.extend(sitemap_entry(k, name) for k, name in entries)
    out.append("</UL>\n</BODY></HTML>\n")
    with open(path, "w", encoding="utf-8") as f:
        f.write("".join(out))


def write_project(path, chm_name, title, topics, contexts, default_topic):
    lines = ["[OPTIONS]",
             "Compatibility=1.1 or later",
             "Compiled file=" + chm_name,
             "Contents file=contents.hhc",
             "Index file=index.hhk",
             "Default topic=" + default_topic,
             "Display compile progress=No",
             "Language=0x409 English (United States)",
             "Title=" + title,
             "",
             "[FILES]"]
    lines.extend(topics)
    lines.append("help.css")
    # chmcmd keeps one context per topic: the first number of each topic goes
    # to it, and the full map is written afterwards (context_map).
    first = {}
    for n, topic in contexts:
        first.setdefault(topic, n)
    lines += ["", "[MAP]"]
    lines.extend("#define IDH_%d %d" % (n, n) for n in first.values())
    lines += ["", "[ALIAS]"]
    lines.extend("IDH_%d=%s" % (n, topic) for topic, n in first.items())
    with open(path, "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


# ---------------------------------------------------------------------------
# Reading and writing the compiled file (ITSF container)

def read_streams(chm_path):
    """Every named stream of a compiled help file, in directory order."""
    import chm.chmlib as chmlib
    handle = chmlib.chm_open(chm_path.encode())
    if not handle:
        raise SystemExit("cannot open " + chm_path)
    names = []

    def collect(_, unit, __):
        names.append(unit.path)
        return chmlib.CHM_ENUMERATOR_CONTINUE

    chmlib.chm_enumerate(handle, chmlib.CHM_ENUMERATE_ALL, collect, None)
    streams = []
    for name in names:
        ok, unit = chmlib.chm_resolve_object(handle, name)
        if ok != chmlib.CHM_RESOLVE_SUCCESS:
            continue
        data = b""
        if unit.length:
            _, data = chmlib.chm_retrieve_object(handle, unit, 0, unit.length)
        streams.append((name, bytes(data)))
    chmlib.chm_close(handle)
    return streams


def encint(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


CHUNK = 0x1000
DENSITY = 2


def listing_chunks(entries):
    """PMGL chunks for (name, offset, length) entries, all in section 0."""
    chunks, current = [], []
    size = 0
    for name, offset, length in entries:
        record = encint(len(name)) + name + encint(0) + encint(offset) + encint(length)
        quickrefs = (len(current) + 1) // (1 + (1 << DENSITY))
        if current and 0x14 + size + len(record) + 2 * quickrefs + 2 > CHUNK:
            chunks.append(current)
            current, size = [], 0
        current.append(record)
        size += len(record)
    if current:
        chunks.append(current)
    blobs = []
    for i, records in enumerate(chunks):
        body = b"".join(records)
        step = 1 + (1 << DENSITY)
        refs, pos = [], 0
        for j, record in enumerate(records):
            if j and j % step == 0:
                refs.append(pos)
            pos += len(record)
        tail = b"".join(struct.pack("<H", r) for r in reversed(refs)) + struct.pack("<H", len(records))
        free = CHUNK - 0x14 - len(body)
        header = b"PMGL" + struct.pack("<Iiii", free, 0, i - 1 if i else -1, i + 1 if i + 1 < len(chunks) else -1)
        blob = header + body + b"\0" * (free - len(tail)) + tail
        assert len(blob) == CHUNK
        blobs.append(blob)
    return blobs


def write_chm(path, streams):
    """A compiled help file holding `streams`, every one stored in the
    uncompressed section. The compressed section's own streams (name list,
    control data, reset table, content) are kept as chmcmd wrote them, so the
    file keeps the usual two sections; no file lies in the compressed one."""
    kept = list(streams)
    content, entries = b"", []
    for name, data in kept:
        if name.endswith(b"/") and not data:
            entries.append((name, 0, 0))
            continue
        entries.append((name, len(content), len(data)))
        content += data
    chunks = listing_chunks(entries)
    # Without an index chunk, readers look in the first listing chunk only.
    if len(chunks) != 1:
        raise SystemExit("make_help: the directory needs %d chunks; only one is written" % len(chunks))
    itsp = (b"ITSP" + struct.pack("<IIIIIiiiiiiI", 1, 0x54, 0x0A, CHUNK, DENSITY, 1, -1, 0, len(chunks) - 1, -1,
                                   len(chunks), 0x409)
            + bytes.fromhex("6a92025d2e21d0119df900a0c922e6ec") + struct.pack("<Iiii", 0x54, -1, -1, -1))
    directory = itsp + b"".join(chunks)
    header_len = 0x60
    sec0 = header_len  # the two header sections follow the header
    sec1 = sec0 + 0x18
    content_at = sec1 + len(directory)
    total = content_at + len(content)
    itsf = (b"ITSF" + struct.pack("<IIII", 3, header_len, 1, 0) + struct.pack("<I", 0x409)
            + bytes.fromhex("10fd017caa7bd0119e0c00a0c922e6ec") + bytes.fromhex("11fd017caa7bd0119e0c00a0c922e6ec")
            + struct.pack("<QQQQQ", sec0, 0x18, sec1, len(directory), content_at))
    assert len(itsf) == header_len
    section0 = struct.pack("<IIQII", 0x01FE, 0, total, 0, 0)
    with open(path, "wb") as f:
        f.write(itsf + section0 + directory + content)


def relative_context_strings(streams, project_dir):
    """#STRINGS with every absolute topic path of the build machine cut to
    "/topic.htm" in place (NUL-padded, so no offset moves)."""
    prefix = (os.path.abspath(project_dir).rstrip("/") + "/").encode()
    out = []
    for name, data in streams:
        if name == b"/#STRINGS":
            buf = bytearray(data)
            start = 0
            while True:
                at = buf.find(prefix, start)
                if at < 0:
                    break
                end = buf.index(b"\0", at)
                rel = b"/" + bytes(buf[at + len(prefix):end])
                buf[at:end] = rel + b"\0" * (end - at - len(rel))
                start = at + len(rel)
            data = bytes(buf)
        out.append((name, data))
    return out


def context_map(streams, contexts):
    """#IVB with every (number, topic) pair of the table, each pointing at the
    topic's "/topic.htm" string in #STRINGS."""
    strings = dict(streams)[b"/#STRINGS"]
    body = b""
    for n, topic in contexts:
        at = strings.find(b"\0/" + topic.encode() + b"\0")
        if at < 0:
            raise SystemExit("context %d: topic %s is not in the compiled strings" % (n, topic))
        body += struct.pack("<II", n, at + 1)
    ivb = struct.pack("<I", len(body)) + body
    return [(name, ivb if name == b"/#IVB" else data) for name, data in streams]


def main():
    if len(sys.argv) != 5:
        raise SystemExit(__doc__)
    source, style, work, output = sys.argv[1:]
    table = helptables.load(source)
    os.makedirs(work, exist_ok=True)
    for old in os.listdir(work):
        os.remove(os.path.join(work, old))
    for name in table.topics:
        shutil.copy(os.path.join(source, name), os.path.join(work, name))
    shutil.copy(style, os.path.join(work, "help.css"))
    titles = {n: topic_title(os.path.join(source, n)) for n in table.topics}
    keywords = {n: topic_keywords(os.path.join(source, n)) for n in table.topics}
    for name, title in titles.items():
        if not title:
            raise SystemExit("%s: topic without a title" % name)
    chm_name = os.path.basename(output)
    write_contents(os.path.join(work, "contents.hhc"), table.toc, titles)
    write_index(os.path.join(work, "index.hhk"), table.topics, titles, keywords)
    write_project(os.path.join(work, "help.hhp"), chm_name, table.title, table.topics, table.contexts,
                  table.toc[0][1])
    run = subprocess.run(["chmcmd", "--no-html-scan", "help.hhp"], cwd=work, capture_output=True, text=True)
    built = os.path.join(work, chm_name)
    if run.returncode != 0 or not os.path.exists(built):
        sys.stderr.write(run.stdout + run.stderr)
        raise SystemExit("chmcmd failed for " + source)
    streams = relative_context_strings(read_streams(built), work)
    write_chm(output, context_map(streams, table.contexts))


if __name__ == "__main__":
    main()
