#!/usr/bin/env python3
"""Writes the generated seeds of the scene fuzz target (the others in this
folder are written by hand). Run from this folder: python3 make_seeds.py.

Face sets whose corners have no normal or whose faces fill nothing, each in
the three orders a face set is drawn in (two-sided, solid counter-clockwise,
solid clockwise):

- degenerate_<binding>.wrl, one per normal binding (generated, PER_FACE,
  PER_FACE_INDEXED, PER_VERTEX, PER_VERTEX_INDEXED): a bumpy grid of quads
  with every third normal the zero vector, among them faces of three points
  in a line, of one point and of two points, first and between the quads;
- degenerate_fixtures.wrl: a first face of three points in a line before
  three quads; three triangles the first of which has a zero normal;
- degenerate_many.wrl: a grid of 12 x 12 quads, some of them without area,
  every seventh normal zero;
- empty_lists.wrl: face and line sets with empty or missing lists of
  points, indices and normals under each binding;
- deepchain.wrl: 1,200 DEFs of grouping nodes, each holding a USE of the
  one before and a Translation, past the scene's depth bound, with an
  inline and a camera at the bottom."""

import math

HEADER = "#VRML V1.0 ascii\n"
ORDERS = [
    "",
    "ShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType SOLID }",
    "ShapeHints { vertexOrdering CLOCKWISE shapeType SOLID }",
]
BINDINGS = ["generated", "PER_FACE", "PER_FACE_INDEXED", "PER_VERTEX", "PER_VERTEX_INDEXED"]


def write(name, text):
    with open(name, "w", newline="") as f:
        f.write(text)


def grid(side, odd_every=0):
    """Points of a bumpy grid (side x side) and three points in a line after
    them; faces as lists of points, the odd ones first and among the quads."""
    points = []
    for j in range(side):
        for i in range(side):
            x, y = i - side / 2, j - side / 2
            points.append((x, y, 0.3 * math.sin(1.3 * x) * math.cos(y)))
    line = len(points)
    points += [(-1, -0.5, 0.8), (0.2, 0.1, 0.8), (1.5, 0.75, 0.8)]
    faces = [[line, line + 1, line + 2], [side + 1] * 3, [2, 2, side + 2], [side, 1, side]]
    for j in range(side - 1):
        for i in range(side - 1):
            p = j * side + i
            faces.append([p, p + 1, p + side + 1, p + side])
            if odd_every and len(faces) % odd_every == 0:
                faces.append([line + 1, line + 2, line, line + 1])
                faces.append([p, p, p + 1])
    return points, faces


def vectors(count, zero_every):
    out = []
    for k in range(count):
        if k % zero_every == 0:
            out.append("0 0 0")
        else:
            a = 0.4 * k
            out.append("%.4f %.4f 1" % (0.3 * math.sin(a), 0.3 * math.cos(a)))
    return out


def face_set(points, faces, binding, zero_every=3):
    coord = []
    for f in faces:
        coord += [str(p) for p in f] + ["-1"]
    text = "Coordinate3 { point [ %s ] }\n" % ", ".join("%g %g %g" % p for p in points)
    fields = "coordIndex [ %s ]" % ", ".join(coord)
    if binding != "generated":
        indexed = binding.endswith("INDEXED")
        if indexed:
            count = len(points) + 1
            vec = vectors(len(points), 10 ** 9) + ["0 0 0"]
            if binding.startswith("PER_FACE"):
                index = [str(len(points) if k % zero_every == 0 else k % len(points)) for k in range(len(faces))]
            else:
                index = []
                k = 0
                for f in faces:
                    for p in f:
                        index.append(str(len(points) if k % zero_every == 0 else p))
                        k += 1
                    index.append("-1")
                    k += 1
            fields += " normalIndex [ %s ]" % ", ".join(index)
        else:
            count = len(faces) if binding == "PER_FACE" else len(coord)
            vec = vectors(count, zero_every)
        text += "Normal { vector [ %s ] }\nNormalBinding { value %s }\n" % (", ".join(vec), binding)
    return text + "IndexedFaceSet { %s }\n" % fields


def in_orders(body):
    return "".join("Separator { Translation { translation %d 0 0 } %s\n%s}\n" % (6 * k, order, body)
                   for k, order in enumerate(ORDERS))


def main():
    light = "DirectionalLight { direction -0.3 -0.4 -1 }\nPointLight { location 1.5 1 1.5 intensity 0.4 }\n"
    points, faces = grid(5, odd_every=6)
    for binding in BINDINGS:
        write("degenerate_%s.wrl" % binding.lower(), HEADER + light + in_orders(face_set(points, faces, binding)))

    line_first = ("Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 2 0 0, 2 1 0, 3 0 0, 4 0 0, 5 0 0 ] }\n"
                  "IndexedFaceSet { coordIndex [ 6, 7, 8, -1, 0, 1, 2, 3, -1, 1, 4, 5, 2, -1, 3, 2, 5, -1 ] }\n")
    triangles = ("Coordinate3 { point [ 0 0 0, 2 0 0, 0 2 0, 2 2 0, 4 0 0 ] }\n"
                 "NormalBinding { value PER_VERTEX_INDEXED }\n"
                 "Normal { vector [ 0 0 0, 0.3 0.2 1, -0.2 0.3 1, 0.1 -0.3 1 ] }\n"
                 "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 1, 3, 2, -1, 1, 4, 3, -1 ] "
                 "normalIndex [ 0, 0, 0, -1, 1, 2, 3, -1, 1, 3, 2, -1 ] }\n")
    write("degenerate_fixtures.wrl", HEADER + in_orders(line_first) + in_orders(triangles))

    points, faces = grid(13, odd_every=11)
    write("degenerate_many.wrl", HEADER + light + face_set(points, faces, "PER_VERTEX_INDEXED", zero_every=7))

    empty = []
    for binding in BINDINGS[1:]:
        empty.append("Separator { Normal { vector [ ] } NormalBinding { value %s } "
                     "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0 ] } "
                     "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] normalIndex [ ] } "
                     "IndexedFaceSet { coordIndex [ ] } }\n" % binding)
    empty.append("Separator { Coordinate3 { point [ ] } IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } "
                 "IndexedLineSet { coordIndex [ ] } PointSet { } }\n")
    empty.append("Separator { Normal { vector [ 0 0 0 ] } NormalBinding { value PER_VERTEX } "
                 "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] } "
                 "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] normalIndex [ -1 ] } }\n")
    write("empty_lists.wrl", HEADER + "".join(empty))

    links = ["Separator { %s }", "Group { %s }", "TransformSeparator { %s }", "Switch { whichChild 0 %s }",
             "LOD { range [ 10 ] %s }", "WWWAnchor { name \"a.wrl\" %s }"]
    chain = [HEADER, "Switch { whichChild -1\nDEF c0 Separator { PerspectiveCamera { } WWWInline { name \"x.wrl\" }"
             " Cube { } }\n"]
    for i in range(1, 1200):
        chain.append("DEF c%d %s\n" % (i, links[i % len(links)] % ("Translation { translation 0 0 -0.01 } USE c%d"
                                                                     % (i - 1))))
    write("deepchain.wrl", "".join(chain) + "}\nUSE c1199\n")


if __name__ == "__main__":
    main()
