#!/usr/bin/env python3
"""declared_symbols.py <header folder>  < clang JSON AST

Reads the AST clang dumps (-Xclang -ast-dump=json) of a translation unit
that includes a library's headers (all in the folder, or some of them), and
prints what the folder's headers declare, as the linker names it:
  decl <seam> <mangled name>   a function or variable (each constructor and
                               destructor variant)
  class <seam> <mangled type>  a class or struct
<seam> is 1 for a declaration marked as a test seam (or a member of a class
so marked): the translation unit defines the seam marks (RXWIDGETS_TEST_SEAM,
RXCOMMON_TEST_SEAM) as an annotate attribute, which nothing else in the
headers uses.

Read line by line (the dump of a few headers runs to megabytes): clang
writes one key per line, every object and array opened on the line of its
key, and a location's file only when it differs from the last one written.
"""
import os
import re
import sys

FUNCTIONS = {"FunctionDecl", "CXXMethodDecl", "CXXConstructorDecl", "CXXDestructorDecl", "CXXConversionDecl",
             "VarDecl"}
SCOPES = {"NamespaceDecl", "CXXRecordDecl"}


class Node:
    __slots__ = ("parent", "kind", "name", "mangled", "file", "expansion", "implicit", "seam", "ours",
                 "outer", "scope")

    def __init__(self, parent):
        self.parent = parent
        self.kind = None
        self.name = None
        self.mangled = None
        self.file = None
        self.expansion = None
        self.implicit = False
        # Attributes come before a class's members: what the class carries
        # holds for the members made after it.
        self.seam = parent.seam if parent else False
        self.ours = None
        # The qualified name's components (of a namespace or class, and of
        # what encloses it); None inside a template, a function or an unnamed
        # scope, where no plain mangling applies.
        self.outer = parent.scope if parent else []
        self.scope = None


def source_name(name):
    return "%d%s" % (len(name.encode()), name)


# Declared in one of the headers: where it is written (or, for a macro's
# expansion, where the macro is used), else where what encloses it is.
def place(node, headers):
    if node.ours is not None:
        return
    if node.file:
        node.ours = os.path.dirname(os.path.realpath(node.file)) == headers
    elif node.parent:
        place(node.parent, headers)
        node.ours = node.parent.ours
    else:
        node.ours = False


def main():
    headers = os.path.realpath(sys.argv[1])
    key_line = re.compile(r'^\s*"([^"]+)": (.*?),?$')
    # frames: (what, node) with what one of "node", "loc", "expansionLoc",
    # "includedFrom", "other", "array", "inner"
    frames = []
    last_file = None
    included = 0
    out = sys.stdout
    seen = set()

    def emit(line):
        if line not in seen:
            seen.add(line)
            out.write(line + "\n")

    def finish(node):
        if node.kind is None:
            return
        if node.kind in ("AnnotateAttr",) and node.parent is not None:
            node.parent.seam = True
            return
        if node.kind.endswith("Attr"):
            return
        place(node, headers)
        if node.kind in FUNCTIONS and node.mangled and node.ours:
            seam = "1" if node.seam else "0"
            names = [node.mangled]
            owner = node.parent
            if node.kind in ("CXXConstructorDecl", "CXXDestructorDecl") and owner and owner.scope:
                head = "_ZN" + "".join(source_name(c) for c in owner.scope)
                token = node.mangled[len(head):len(head) + 2]
                if node.mangled.startswith(head) and token in ("C1", "D1"):
                    tail = node.mangled[len(head) + 2:]
                    variants = ("C1", "C2", "C3") if token == "C1" else ("D0", "D1", "D2")
                    names = [head + v + tail for v in variants]
            for name in names:
                emit("decl %s %s" % (seam, name))
        elif node.kind == "CXXRecordDecl" and node.scope and not node.implicit and node.ours:
            comps = [source_name(c) for c in node.scope]
            mangled = comps[0] if len(comps) == 1 else "N" + "".join(comps) + "E"
            emit("class %s %s" % ("1" if node.seam else "0", mangled))

    def current_node():
        for what, node in reversed(frames):
            if what == "node":
                return node
        return None

    for raw in sys.stdin:
        line = raw.strip()
        if not line:
            continue
        if line in ("{",):
            parent_what = frames[-1][0] if frames else "inner"
            if parent_what in ("inner",):
                frames.append(("node", Node(current_node())))
            else:
                frames.append(("other", None))
            continue
        if line in ("}", "},"):
            what, node = frames.pop()
            if what == "node":
                finish(node)
            elif what == "includedFrom":
                included -= 1
            elif what == "expansionLoc":
                owner = frames[-1][1] if frames and frames[-1][0] == "loc" else None
                if owner is not None:
                    owner.expansion = last_file
            elif what == "loc":
                node = frames[-1][1] if frames and frames[-1][0] == "node" else None
                if node is not None:
                    node.file = node.expansion or last_file
                    node.expansion = None
            continue
        if line in ("]", "],"):
            frames.pop()
            continue
        m = key_line.match(line)
        if not m:
            continue
        key, value = m.group(1), m.group(2)
        if value == "{":
            if key == "includedFrom":
                included += 1
                frames.append(("includedFrom", None))
            elif key == "loc" and frames and frames[-1][0] == "node":
                frames.append(("loc", frames[-1][1]))
            elif key == "expansionLoc" and frames and frames[-1][0] == "loc":
                frames.append(("expansionLoc", frames[-1][1]))
            else:
                frames.append(("other", None))
            continue
        if value == "[":
            frames.append(("inner" if key == "inner" and frames and frames[-1][0] == "node" else "array", None))
            continue
        if key == "file" and not included:
            last_file = value.strip('"')
            continue
        if not frames or frames[-1][0] != "node":
            continue
        node = frames[-1][1]
        if key == "kind":
            node.kind = value.strip('"')
            if node.kind == "TranslationUnitDecl":
                node.scope = []
            elif node.kind == "LinkageSpecDecl":
                node.scope = node.outer
        elif key == "name":
            node.name = value.strip('"')
            if node.kind in SCOPES and node.outer is not None and node.name:
                node.scope = node.outer + [node.name]
        elif key == "mangledName":
            node.mangled = value.strip('"')
        elif key == "isImplicit":
            node.implicit = value == "true"


if __name__ == "__main__":
    main()
