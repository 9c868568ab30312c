#!/usr/bin/env python3
"""Worlds whose scene is far deeper than their text, and worlds that give
one DEF name to a great many nodes (for make_hostile.py, and for the tests
that run such worlds at sizes of their own):

    hostile_depth.py OUTDIR [--small]
    hostile_depth.py OUTDIR --chain NODE LEVELS shown|hidden|broken
    hostile_depth.py OUTDIR --inlines FILES LEVELS

A chain is a row of short DEFs, each holding a USE of the one before, under
a Switch that shows none of them: its text nests two deep, its scene as
many levels as the chain is long. "shown" USEs the last link after the
Switch, "hidden" does not (the chain is only read and released), "broken"
ends the world with a read error inside the node that holds the chain
(the reader releases what it read). An inline chain is FILES files, each a
chain of LEVELS levels whose first link inlines the next file. Everything
is written into OUTDIR (inline files into OUTDIR/parts); the names are
printed, one a line. Deterministic output."""
import os
import sys

HEADER = "#VRML V1.0 ascii\n"

# The opening of each grouping node's link, "%s" standing for its body.
GROUPS = {
    "Separator": "Separator { %s }",
    "Group": "Group { %s }",
    "TransformSeparator": "TransformSeparator { %s }",
    "Switch": "Switch { whichChild 0 %s }",
    "LOD": "LOD { range [ 1000 ] %s }",
    "WWWAnchor": "WWWAnchor { name \"anchor.wrl\" %s }",
    "Unknown": "DeepNode { fields [ SFLong count ] count 1 %s }",
}

# One node, so that a Switch or a LOD link that shows one child shows it.
LEAF = "Separator { Material { diffuseColor 1 0 0 emissiveColor 1 0 0 } Cube { width 2 height 2 depth 2 } }"


def chain_links(node, levels, leaf=LEAF, prefix="A"):
    """The links of a chain: the first holds the leaf, each other one a USE
    of the one before; `levels` group levels in all."""
    group = GROUPS[node]
    lines = ["DEF %s0 %s\n" % (prefix, group % leaf)]
    for k in range(1, levels):
        lines.append("DEF %s%d %s\n" % (prefix, k, group % ("USE %s%d" % (prefix, k - 1))))
    return lines


def chain_world(node, levels, how, leaf=LEAF):
    """A chain of `levels` links; shown, hidden or broken (see above)."""
    text = [HEADER, "PerspectiveCamera { position 0 0 10 }\n", "Switch { whichChild -1\n"]
    text += chain_links(node, levels, leaf)
    if how == "broken":
        # The Switch is not closed: a read error before the world's first
        # node is whole, so the reader releases the whole chain.
        text.append("Cube { 12 }\n")
        return "".join(text)
    text.append("}\n")
    if how == "shown":
        text.append("USE A%d\n" % (levels - 1))
    return "".join(text)


def inline_chain(files, levels, nested=False):
    """FILES files: the world, then parts/depth_in_1.wrl ...; each a chain
    of `levels` levels (nested: the same depth written as nested text, no
    DEF/USE) whose innermost link inlines the next; the last holds the
    cube. Returns {relative path: text}."""
    out = {}
    tag = "n" if nested else "c"
    for k in range(files):
        if k + 1 < files:
            # The world lies beside parts/, the other files in it.
            name = "depth_%s%d_%d.wrl" % (tag, levels, k + 1)
            leaf = "WWWInline { name \"%s%s\" }" % ("parts/" if k == 0 else "", name)
        else:
            leaf = LEAF
        if nested:
            text = HEADER + "Separator { " * levels + leaf + " }" * levels + "\n"
        else:
            text = chain_world("Separator", levels, "shown", leaf)
        if k > 0:
            text = text.replace("PerspectiveCamera { position 0 0 10 }\n", "")
        elif nested:
            text = text.replace(HEADER, HEADER + "PerspectiveCamera { position 0 0 10 }\n")
        out["parts/depth_%s%d_%d.wrl" % (tag, levels, k) if k > 0 else ""] = text
    return out


def shared_name(count, name, string=None):
    """One Separator of `count` Info nodes, all DEFed with one name."""
    info = "DEF %s Info { %s}\n" % (name, "string \"%s\" " % string if string else "")
    return HEADER + "Separator {\nPerspectiveCamera { position 0 0 10 }\n" + info * count + LEAF + "\n}\n"


def worlds(small):
    """The worlds make_hostile.py writes: {file name: text} of the worlds
    and {file name: text} of the files they inline."""
    top, parts = {}, {}
    # Every grouping node past where recursion overflowed a stack (50,000
    # levels in a release build); the Separator at a million, shown and
    # hidden, and read up to an error.
    many = 20000 if small else 200000
    million = 100000 if small else 1000000
    for node in GROUPS:
        top["depth_%s_%d.wrl" % (node.lower(), many)] = chain_world(node, many, "shown")
    for how in ("shown", "hidden", "broken"):
        top["depth_%s_%d.wrl" % (how, million)] = chain_world("Separator", million, how)
    # Inline worlds add up: eight files of 15,000 levels, and eight of 999
    # levels of nested text (as deep as the reader takes).
    for files, levels, nested, name in ((8, 1500 if small else 15000, False, "depth_inlines_chained.wrl"),
                                        (8, 999, True, "depth_inlines_nested.wrl")):
        for path, text in inline_chain(files, levels, nested).items():
            if path.startswith("parts/"):
                parts[path[len("parts/"):]] = text
            else:
                top[name] = text
    # One DEF name borne by very many nodes.
    top["shared_name_%d.wrl" % million] = shared_name(million, "X")
    top["shared_shading_%d.wrl" % (million * 9 // 10)] = shared_name(million * 9 // 10, "Shading", "flat")
    return top, parts


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def write_worlds(outdir, small=False):
    """Writes the worlds into outdir and the files they inline into
    outdir/parts; returns the worlds' file names."""
    os.makedirs(os.path.join(outdir, "parts"), exist_ok=True)
    top, parts = worlds(small)
    for name, text in sorted(top.items()):
        write(os.path.join(outdir, name), text)
    for name, text in sorted(parts.items()):
        write(os.path.join(outdir, "parts", name), text)
    return sorted(top)


def main():
    args = sys.argv[1:]
    outdir = args[0]
    os.makedirs(os.path.join(outdir, "parts"), exist_ok=True)
    if len(args) >= 5 and args[1] == "--chain":
        node, levels, how = args[2], int(args[3]), args[4]
        name = "chain_%s_%d_%s.wrl" % (node.lower(), levels, how)
        write(os.path.join(outdir, name), chain_world(node, levels, how))
        print(name)
    elif len(args) >= 4 and args[1] == "--inlines":
        files, levels = int(args[2]), int(args[3])
        name = "inlines_%d_%d.wrl" % (files, levels)
        for path, text in inline_chain(files, levels).items():
            write(os.path.join(outdir, path or name), text)
        print(name)
    else:
        for name in write_worlds(outdir, "--small" in args):
            print(name)


if __name__ == "__main__":
    main()
