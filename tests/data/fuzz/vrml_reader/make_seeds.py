#!/usr/bin/env python3
"""Writes the generated seeds of the reader's fuzz target (the others in this
folder are written by hand). Run from this folder: python3 make_seeds.py.

- defnames.wrl: many DEF names, some used again, one name given twice;
- openstring.wrl: a quoted string left open to the end of the file;
- asciitext.wrl: AsciiText strings with escapes, line ends and a long one;
- values.wrl: small versions of the worlds past the value bound (empty
  strings, indices, points, image pixels, fields declared by unknown nodes),
  which the target reads under a bound of 64 KB;
- deepchain.wrl: 1,200 DEFs, each a grouping node (of every kind, unknown
  ones too) holding a USE of the one before: a tree far deeper than its
  text, released without recursion;
- sharedname.wrl: 3,000 nodes of one DEF name, some of them USEd;
With --large DIR it writes into DIR (the run's own corpus folder, say) a
seed too large to keep here: blocks.wrl, a world larger than the file
source's 64 KB block, so that reads cross block boundaries."""
import os
import sys

HEADER = "#VRML V1.0 ascii\n"


def write(name, text):
    with open(name, "w", newline="") as f:
        f.write(text)


def large(folder):
    blocks = [HEADER, "Group {\n"]
    size = sum(len(s) for s in blocks)
    i = 0
    while size < 70000:
        line = "  Separator { Translation { translation %d 0 0 } Cube { } }\n" % i
        blocks.append(line)
        size += len(line)
        i += 1
    blocks.append("}\n")
    write(os.path.join(folder, "blocks.wrl"), "".join(blocks))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--large":
        large(sys.argv[2])
        return
    names = [HEADER, "Separator {\n"]
    for i in range(200):
        names.append("DEF Part_%d Info { string \"%d\" }\n" % (i, i))
        if i % 7 == 0:
            names.append("USE Part_%d\n" % (i // 2))
    names.append("DEF Part_3 Cube { }\nUSE Part_3\n}\n")
    write("defnames.wrl", "".join(names))

    links = ["Separator { %s }", "Group { %s }", "TransformSeparator { %s }", "Switch { whichChild 0 %s }",
             "LOD { range [ 10 ] %s }", "WWWAnchor { name \"a.wrl\" %s }", "Deep { fields [ SFLong n ] n 1 %s }"]
    chain = [HEADER, "Switch { whichChild -1\nDEF c0 Cube { }\n"]
    for i in range(1, 1200):
        chain.append("DEF c%d %s\n" % (i, links[i % len(links)] % ("USE c%d" % (i - 1))))
    write("deepchain.wrl", "".join(chain) + "}\nUSE c1199\n")

    shared = [HEADER, "Separator {\n"]
    for i in range(3000):
        shared.append("DEF X Info { }\n" if i % 100 else "DEF X Info { } USE X\n")
    write("sharedname.wrl", "".join(shared) + "}\n")

    write("openstring.wrl", HEADER + "Info { string \"" + "open \\\" and \\\\ " * 40)

    write("asciitext.wrl", HEADER + "Separator { FontStyle { size 2 family TYPEWRITER style BOLD }\n"
          "AsciiText { string [\"one\\\"quote\", \"two\r\nlines\", \"" + "x" * 600 + "\"] width [0, 3]"
          " justification CENTER spacing 1.5 } }\n")

    fields = ", ".join("%s f%d" % (t, i) for i, t in enumerate(
        ["SFLong", "MFString", "SFFloat", "MFVec3f", "SFString", "MFLong", "SFImage", "MFColor"] * 4))
    write("values.wrl", HEADER + "Separator {\n"
          "Words { fields [ MFString w ] w [" + '"",' * 800 + '""] }\n'
          "AsciiText { string [" + '"",' * 400 + '"x"] }\n'
          "Coordinate3 { point [" + "0 0 0," * 300 + "1 1 1] }\n"
          "IndexedFaceSet { coordIndex [" + "0," * 600 + "-1] }\n"
          "Texture2 { image 20 10 2" + " 0xFF00" * 200 + " }\n" +
          "Thing { fields [ %s ] }\n" % fields * 6 + "}\n")


if __name__ == "__main__":
    main()
