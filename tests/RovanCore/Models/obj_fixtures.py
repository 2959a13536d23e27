#!/usr/bin/env python3
"""Model files for the reader's tests and benchmark, and what tinyobjloader reads from them.

  obj_fixtures.py write DIR     the small fixtures and the closed 50,000-triangle torus
  obj_fixtures.py biggest FILE  a file of exactly 16 MiB: 250,000 coloured positions, 50,000
                                each of vt and vn, 50,000 triangles in 8-corner v/vt/vn faces
  obj_fixtures.py measure FILE  tinyobjloader's counts, materials and bounds, one per line
"""
import math
import os
import sys

MIB16 = 16 * 1024 * 1024


def fmt(x):
    return ("%.6f" % x).rstrip("0").rstrip(".") or "0"


def vline(p, colour=None):
    out = "v " + " ".join(fmt(c) for c in p)
    if colour is not None:
        out += " " + " ".join(fmt(c) for c in colour)
    return out + "\n"


def cube():
    lines = ["mtllib cube.mtl\n", "# a unit cube, one material, quads with v/vt/vn\n"]
    corners = [(x, y, z) for x in (0, 1) for y in (0, 1) for z in (0, 1)]
    lines += [vline(p) for p in corners]
    lines += ["vt 0 0\n", "vt 1 0\n", "vt 1 1\n", "vt 0 1\n"]
    lines += ["vn -1 0 0\n", "vn 1 0 0\n", "vn 0 -1 0\n", "vn 0 1 0\n", "vn 0 0 -1\n", "vn 0 0 1\n"]
    faces = [(1, 2, 4, 3, 1), (5, 7, 8, 6, 2), (1, 5, 6, 2, 3), (3, 4, 8, 7, 4), (1, 3, 7, 5, 5), (2, 6, 8, 4, 6)]
    lines.append("usemtl paint\n")
    for a, b, c, d, n in faces:
        lines.append("f %d/1/%d %d/2/%d %d/3/%d %d/4/%d\n" % (a, n, b, n, c, n, d, n))
    return "".join(lines), {"paint"}


def tetrahedron():
    # No material and no normals; CR LF line breaks and no break after the last line.
    lines = [vline(p) for p in [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)]]
    lines += ["f 1 3 2\n", "f 1 2 4\n", "f 1 4 3\n", "f 2 3 4"]
    return "".join(lines).replace("\n", "\r\n"), set()


def torus(rings=125, sides=200):
    # rings x sides quads, each two triangles: closed, 50,000 triangles by default.
    lines = ["# a closed torus\n"]
    for i in range(rings):
        a = 2 * math.pi * i / rings
        for j in range(sides):
            b = 2 * math.pi * j / sides
            r = 3 + math.cos(b)
            lines.append(vline((r * math.cos(a), math.sin(b), r * math.sin(a))))
    for i in range(rings):
        for j in range(sides):
            def k(ii, jj):
                return (ii % rings) * sides + (jj % sides) + 1
            lines.append("f %d %d %d %d\n" % (k(i, j), k(i, j + 1), k(i + 1, j + 1), k(i + 1, j)))
    return "".join(lines), set()


def parts():
    # Three parts: the unnamed one, a door on a pivot that turns, a lid that slides; materials
    # a, b, a in the body, and the current material carried into the next part.
    lines = ["mtllib parts.mtl\n"]
    lines += [vline(p) for p in [(0, 0, 0), (2, 0, 0), (2, 2, 0), (0, 2, 0), (0, 0, 2), (2, 0, 2)]]
    lines += ["usemtl a\n", "f 1 2 3\n", "usemtl b\n", "f 1 3 4\n", "usemtl a\n", "f 1 5 6\n"]
    lines += ["o door\n", "\n", "# hinge on the left\n", "# pivot 0 1.2 0\n", "# opens turn -90\n"]
    lines += [vline(p) for p in [(0, 0, 3), (1, 0, 3), (1, 2, 3)]]
    lines += ["f -3 -2 -1\n"]
    lines += ["o lid\n", "# opens up 0.5 3\n", "s off\n", "# pivot 9 9 9\n", "usemtl c\n"]
    lines += [vline(p) for p in [(0, 3, 0), (1, 3, 0), (1, 3, 1)]]
    lines += ["f -3 -2 -1\n"]
    return "".join(lines), {"a", "b", "c"}


def colours():
    # Some positions coloured (sRGB), some not; negative indexes.
    lines = ["mtllib colours.mtl\n", "usemtl paint-red\n"]
    lines.append(vline((0, 0, 0), (0.5, 0.5, 0.5)))
    lines.append(vline((1, 0, 0), (1, 0, 0)))
    lines.append(vline((1, 1, 0)))
    lines.append(vline((0, 1, 0), (0, 0.25, 1)))
    lines.append("f -4 -3 -2 -1\n")
    return "".join(lines), {"paint-red"}


def swaying():
    # A regular octagon of 8-corner v/vt faces with sway weights, and a plain triangle.
    lines = ["mtllib sway.mtl\n", "usemtl sway-grass\n"]
    for k in range(8):
        a = 2 * math.pi * k / 8
        lines.append(vline((math.cos(a), 0, math.sin(a))))
        lines.append("vt %s %s %s\n" % (fmt(0.5 + 0.5 * math.cos(a)), fmt(0.5 + 0.5 * math.sin(a)), fmt(k / 8)))
    lines.append("f " + " ".join("%d/%d" % (k, k) for k in range(8, 0, -1)) + "\n")
    lines += ["usemtl stem\n", vline((0, 1, 0)), "f 1/1 -1/8 5/5\n"]
    return "".join(lines), {"sway-grass", "stem"}


FIXTURES = {
    "cube": cube,
    "tetrahedron": tetrahedron,
    "torus": torus,
    "parts": parts,
    "colours": colours,
    "sway": swaying,
}


def write(folder):
    os.makedirs(folder, exist_ok=True)
    for name, make in FIXTURES.items():
        text, materials = make()
        with open(os.path.join(folder, name + ".obj"), "w", newline="") as f:
            f.write(text)
        with open(os.path.join(folder, name + ".mtl"), "w") as f:
            for m in sorted(materials):
                f.write("newmtl %s\nKd 0.8 0.8 0.8\n" % m)
        print(name)


def biggest(path):
    out = ["mtllib biggest.mtl\n", "usemtl paint\n"]
    n = 250000
    for i in range(n):
        a = 2 * math.pi * i / n
        out.append("v %.5f %.5f %.5f %.4f %.4f %.4f\n" % (
            50 * math.cos(a), (i % 97) * 0.25, 50 * math.sin(a), (i % 7) / 7, (i % 11) / 11, (i % 13) / 13))
    m = 50000
    for i in range(m):
        out.append("vt %.5f %.5f\n" % ((i % 1000) / 1000, (i // 1000) / 50))
    for i in range(m):
        a = 2 * math.pi * i / m
        out.append("vn %.5f 0 %.5f\n" % (math.cos(a), math.sin(a)))
    faces = 8333  # 6 triangles each, then one quad: 50,000 triangles
    for f in range(faces):
        v = (f * 29) % (n - 8)
        t = (f * 6) % (m - 8)
        out.append("f " + " ".join("%d/%d/%d" % (v + k + 1, t + k + 1, t + k + 1) for k in range(8)) + "\n")
    out.append("f 1/1/1 2/2/2 3/3/3 4/4/4\n")
    text = "".join(out)
    pad = MIB16 - len(text)
    filler = "# " + "x" * 4000 + "\n"
    parts = [filler] * (pad // len(filler))
    rest = pad - len(filler) * len(parts)
    if rest:
        parts.append("#" * (rest - 1) + "\n" if rest > 1 else "\n")
    text += "".join(parts)
    assert len(text) == MIB16, len(text)
    with open(path, "w", newline="") as f:
        f.write(text)
    with open(os.path.join(os.path.dirname(path) or ".", "biggest.mtl"), "w") as f:
        f.write("newmtl paint\nKd 1 1 1\n")


def measure(path):
    import tinyobjloader

    reader = tinyobjloader.ObjReader()
    config = tinyobjloader.ObjReaderConfig()
    config.triangulate = True
    if not reader.ParseFromFile(path, config):
        sys.exit("tinyobjloader: " + reader.Error())
    attrib = reader.GetAttrib()
    names = [m.name for m in reader.GetMaterials()]
    triangles = 0
    used = []
    for shape in reader.GetShapes():
        triangles += len(shape.mesh.num_face_vertices)
        for mid in shape.mesh.material_ids:
            name = names[mid] if mid >= 0 else ""
            if name not in used:
                used.append(name)
    v = attrib.vertices
    print("triangles", triangles)
    print("v", len(v) // 3)
    print("vt", len(attrib.texcoords) // 2)
    print("vn", len(attrib.normals) // 3)
    print("materials", "".join("/" + name for name in used))
    for k, axis in enumerate("xyz"):
        values = v[k::3]
        print("lo." + axis, repr(min(values)))
        print("hi." + axis, repr(max(values)))


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("write", "biggest", "measure"):
        sys.exit(__doc__)
    {"write": write, "biggest": biggest, "measure": measure}[sys.argv[1]](sys.argv[2])
