"""What the tree's checks (check-includes.py, check-services.py) share: the source files they read
and the command line that runs one."""
import argparse
import os
import sys

TREES = ("engine", "game", "tests", "bench", "tools")
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc")


def source_files(root, trees=TREES):
    """Every source file under the trees, as a path from the root, in a stable order."""
    for tree in trees:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, tree)):
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith(SOURCE_ENDINGS):
                    yield os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")


def run(doc, check, summary):
    """Runs check(root) on the tree --root names (the checkout by default), prints each line it
    finds, and returns 1 with summary(count) on stderr when there is any, else 0."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = parser.parse_args()
    found = check(os.path.abspath(args.root))
    for line in found:
        print(line)
    sys.stdout.flush()
    if found:
        print(summary(len(found)), file=sys.stderr)
        return 1
    return 0
