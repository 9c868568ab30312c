"""What the world makers of this folder share: the VRML header, their
command line (OUTDIR [--small]) and the writing of their files."""
import os
import sys

HEADER = "#VRML V1.0 ascii\n"


def arguments():
    """The output folder and whether --small was given."""
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    return args[0], "--small" in sys.argv[1:]


def write(path, data):
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def write_all(folder, files):
    """Writes {name: text or bytes} into folder (made if missing), in name
    order, so that every run writes the same files the same way."""
    os.makedirs(folder, exist_ok=True)
    for name, data in sorted(files.items()):
        write(os.path.join(folder, name), data)
