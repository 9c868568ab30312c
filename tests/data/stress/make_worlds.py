#!/usr/bin/env python3
"""Makes the broken and odd worlds of the viewer's stress run:

    make_worlds.py OUTDIR [EXAMPLES_DIR]

Every example world cut at many points (truncated files, also gzip-packed),
worlds of other viewers' extension nodes, huge and non-finite numbers, empty
and degenerate shapes, out-of-range indices, missing textures and inline
worlds, inline cycles, deep nesting and plain garbage. Deterministic: the
output depends only on the inputs."""
import gzip
import math
import os
import random
import sys

sys.dont_write_bytecode = True  # the tests run this: nothing lands in the sources
from worldfiles import HEADER, write_all  # noqa: E402


def worlds(examples):
    out = {}
    # Truncations of every example, a dozen cut points each, plain and gzip.
    for name in sorted(os.listdir(examples)):
        if not name.endswith(".wrl"):
            continue
        text = open(os.path.join(examples, name), "rb").read()
        for k in range(1, 13):
            cut = len(text) * k // 13
            out["cut_%s_%02d.wrl" % (name[:-4], k)] = text[:cut]
            if k % 4 == 0:
                out["cut_%s_%02d.wrl.gz" % (name[:-4], k)] = gzip.compress(text[:cut], mtime=0)
    body = {
        "extension_nodes": "Separator { AsciiTextX { fields [ MFString string ] string \"x\" } "
                           "Billboard { fields [ SFVec3f axisOfRotation ] axisOfRotation 0 1 0 Cube { } } "
                           "NavigationInfo { fields [ SFString type, SFFloat speed ] type \"WALK\" speed 2 } "
                           "Cube { } }",
        "huge_numbers": "Separator { Translation { translation 1e38 -1e38 1e38 } Cube { width 1e38 height 3e38 "
                        "depth 1e-38 } Sphere { radius 1e39 } Cone { bottomRadius -5 height 1e30 } }",
        "nan_inf": "Separator { Coordinate3 { point [ nan 0 0, inf 1 0, 0 -inf 0, 1 1 1 ] } "
                   "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 1, 2, 3, -1 ] } "
                   "Scale { scaleFactor 0 0 0 } Cube { } }",
        "bad_indices": "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0 ] } Normal { vector [ 0 0 1 ] } "
                       "NormalBinding { value PER_VERTEX_INDEXED } MaterialBinding { value PER_FACE_INDEXED } "
                       "IndexedFaceSet { coordIndex [ 0, 1, 2, 99, -1, -7, 2, 1, -1, 2147483647, 0, 1, -1 ] "
                       "normalIndex [ 5, 6, 7, -1 ] materialIndex [ 40, -2 ] textureCoordIndex [ 9, 9, 9 ] } "
                       "IndexedLineSet { coordIndex [ 0, 1, 55, 2, -1, 1000000 ] } "
                       "PointSet { startIndex 2 numPoints 1000 } PointSet { startIndex -5 } }",
        "empty_shapes": "Separator { Coordinate3 { point [ ] } IndexedFaceSet { coordIndex [ ] } "
                        "IndexedFaceSet { } IndexedLineSet { coordIndex [ -1, -1 ] } PointSet { numPoints 0 } "
                        "Cube { width 0 height 0 depth 0 } Sphere { radius 0 } Cylinder { parts NONE } "
                        "AsciiText { string \"\" } AsciiText { string [ ] } }",
        "degenerate_faces": "Separator { Coordinate3 { point [ 0 0 0, 0 0 0, 0 0 0, 1 1 1, 2 2 2 ] } "
                            "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 3, 4, -1, 3, -1, 3, 4, -1 ] } }",
        "missing_files": "Separator { Texture2 { filename \"no/such/texture.gif\" } Cube { } "
                         "WWWInline { name \"no_such_inline.wrl\" } Texture2 { filename \"\" } Sphere { } "
                         "Texture2 { filename \"mailto:someone@example.invalid\" } Cone { } "
                         "WWWInline { name \"telnet://example.invalid/\" } }",
        "self_inline": "Separator { Cube { } WWWInline { name \"self_inline.wrl\" } }",
        "cycle_a": "Separator { Translation { translation 1 0 0 } Cube { } WWWInline { name \"cycle_b.wrl\" } }",
        "cycle_b": "Separator { Translation { translation 0 1 0 } Sphere { } WWWInline { name \"cycle_a.wrl\" } }",
        "bad_image": "Separator { Texture2 { image 100000 100000 3 0xFF } Cube { } "
                     "Texture2 { image -4 -4 3 } Sphere { } Texture2 { image 2 2 9 1 2 3 4 } Cone { } }",
        "text_format": "Separator { WWWAnchor { name \"%s%s%n%n\" description \"%s%n%x%x%x\" Cube { } } "
                       "AsciiText { string \"%s%s%n\" } Texture2 { filename \"%s%n.gif\" } Sphere { } }",
        "lod_switch_odd": "Separator { LOD { range [ -1, 1e30, nan ] } LOD { center inf 0 0 Cube { } Sphere { } } "
                          "Switch { whichChild 99 Cube { } } Switch { whichChild -3 Cube { } Sphere { } } "
                          "DEF Cameras Switch { whichChild -1 PerspectiveCamera { heightAngle 0 } "
                          "OrthographicCamera { height -1 } Cube { } } }",
        "odd_cameras": "Separator { PerspectiveCamera { position nan 0 0 orientation 0 0 0 0 heightAngle 4 "
                       "focalDistance 0 } Cube { } }",
        "odd_lights": "Separator { SpotLight { cutOffAngle -1 dropOffRate 1e30 direction 0 0 0 } "
                      "PointLight { intensity -3 color 9 9 9 } DirectionalLight { direction 0 0 0 } Cube { } }",
        "many_corners": None,
        "deep_nesting": None,
        "many_shapes": None,
    }
    for key, text in body.items():
        if text is not None:
            out[key + ".wrl"] = (HEADER + text + "\n").encode()
    n = 100000
    # a star of n corners, alternately on two circles: concave everywhere
    pts = ", ".join("%.5f %.5f 0" % ((1.0 if i % 2 else 0.5) * math.cos(i * 2 * math.pi / n),
                                     (1.0 if i % 2 else 0.5) * math.sin(i * 2 * math.pi / n))
                    for i in range(n))
    out["many_corners.wrl"] = (HEADER + "Separator { Coordinate3 { point [ " + pts + " ] } "
                               "IndexedFaceSet { coordIndex [ " + ", ".join(str(i) for i in range(n)) +
                               ", -1 ] } }\n").encode()
    out["deep_nesting.wrl"] = (HEADER + "Separator { " * 999 + "Cube { }" + " }" * 999 + "\n").encode()
    out["too_deep.wrl"] = (HEADER + "Separator { " * 1500 + "Cube { }" + " }" * 1500 + "\n").encode()
    out["many_shapes.wrl"] = (HEADER + "Separator { Material { diffuseColor 0.5 0.5 0.9 } " +
                              "".join("Translation { translation 0.01 0 0 } Cube { width 0.01 height 0.01 depth 0.01 } "
                                      for _ in range(20000)) + "}\n").encode()
    rng = random.Random(7)
    for k in range(20):
        out["garbage_%02d.wrl" % k] = (HEADER if k % 2 else "").encode() + bytes(
            rng.randrange(256) for _ in range(rng.randrange(10, 3000)))
    out["not_vrml.wrl"] = b"<html><body>Not found</body></html>\n"
    out["empty.wrl"] = b""
    out["header_only.wrl"] = HEADER.encode()
    out["bad_gzip.wrl.gz"] = b"\x1f\x8b\x08\x00" + bytes(40)
    return out


def main():
    outdir = sys.argv[1]
    here = os.path.dirname(os.path.abspath(__file__))
    examples = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "..", "..", "examples")
    write_all(outdir, worlds(examples))


if __name__ == "__main__":
    main()
