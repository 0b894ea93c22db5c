#!/usr/bin/env python3
"""Checks that game code reaches its services one way (docs/ARCHITECTURE.md, "Services"): through
the ServiceRef that X::Instance() yields, never through a raw pointer taken from it. Prints one line
per break, "file:line: why", and exits 1 when there is any.

    scripts/check-services.py [--root DIR]

Refused:
- Instance().get()-> anywhere in the tree: it follows a service that may be gone through a null
  pointer (Instance()-> reports it instead);
- Instance().get() in game/: the lookup is `auto x = X::Instance();`, checked with `if (!x)`;
- a raw pointer or reference to a service kept across frames in game/: a field, a global or a
  static of a service's type (a ServiceRef or an ax::Ref reads none once the service is gone).
"""
import os
import re
import sys

sys.dont_write_bytecode = True  # the checks write nothing beside the sources
from tree_check import run, source_files

SERVICE_CLASS = re.compile(r"\bclass\s+(\w+)\s*(?:final\s*)?:\s*public\s+SingletonComponent\s*<")
FOLLOW_RAW = re.compile(r"Instance\s*\(\s*\)\s*\.\s*get\s*\(\s*\)\s*->")
TAKE_RAW = re.compile(r"Instance\s*\(\s*\)\s*\.\s*get\s*\(\s*\)")
SCOPE_OPENER = re.compile(r"\b(class|struct|union|namespace)\b")
BARE_LINE = re.compile(r"^\s*(#.*|[A-Z][A-Z0-9_]*\s*\([^;]*\)\s*)$")


def blank_comments_and_strings(text):
    """The text with comments, string and character literals turned into spaces (newlines kept),
    so that what they say is never taken for code."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            delim = text[i + 2:open_paren]
            j = text.find(")" + delim + '"', open_paren)
            j = n if j < 0 else j + len(delim) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(" " * (j - i))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def line_of(text, pos):
    return text.count("\n", 0, pos) + 1


def kept_service_pointers(code, services):
    """(position, service, statement) of each field, global or static that holds a raw pointer or
    reference to a service."""
    if not services:
        return []
    svc = r"\b(" + "|".join(sorted(services)) + r")\s*(?:const\s*)?[*&]"
    held = re.compile(svc)
    static = re.compile(r"^\s*(?:(?:inline|thread_local|constexpr|const)\s+)*static\b")
    found = []
    scopes = []  # for each open brace: True when it opens a class, struct, union or namespace
    start = 0    # where the statement being read began
    for i, c in enumerate(code):
        if c == "{":
            head = "\n".join(line for line in code[start:i].split("\n") if not BARE_LINE.match(line))
            opens_scope = bool(SCOPE_OPENER.search(head)) and "(" not in head.split("=")[-1]
            m = held.search(head)
            if m and all(scopes) and not opens_scope and "(" not in head:  # a field set in braces
                found.append((start + code[start:i].find(m.group(0)), m.group(1), head))
            scopes.append(opens_scope)
            start = i + 1
        elif c == "}":
            if scopes:
                scopes.pop()
            start = i + 1
        elif c == ";":
            # Preprocessor lines and macros used as declarations (AX_COMPONENT(X)) end no
            # statement of their own: what follows them is the statement.
            offset, kept = start, []
            for line in code[start:i].split("\n"):
                if not BARE_LINE.match(line):
                    kept.append((offset, line))
                offset += len(line) + 1
            statement = "\n".join(line for _, line in kept)
            hit = next(((o + m.start(), m.group(1)) for o, line in kept for m in [held.search(line)] if m), None)
            at_type_scope = all(scopes)  # namespace or class level, not inside a function
            if hit and at_type_scope and "(" not in statement:
                found.append((hit[0], hit[1], statement))
            elif hit and not at_type_scope and static.search(statement):
                found.append((hit[0], hit[1], statement))
            start = i + 1
    return found


def check(root):
    problems = []
    texts = {}
    for path in source_files(root):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            texts[path] = blank_comments_and_strings(f.read())
    services = set()
    for path, code in texts.items():
        if path.startswith("game/"):
            services.update(SERVICE_CLASS.findall(code))

    for path, code in texts.items():
        followed = set()
        for m in FOLLOW_RAW.finditer(code):
            followed.add(m.start())
            problems.append(f"{path}:{line_of(code, m.start())}: Instance().get()-> follows a service that may be "
                            "gone through a null pointer; write Instance()->")
        if not path.startswith("game/"):
            continue
        for m in TAKE_RAW.finditer(code):
            if m.start() in followed:
                continue
            problems.append(f"{path}:{line_of(code, m.start())}: Instance().get() takes a raw pointer to a "
                            "service; write auto x = X::Instance(); and check it with if (!x)")
        for pos, service, _ in kept_service_pointers(code, services):
            problems.append(f"{path}:{line_of(code, pos)}: a raw {service} pointer or reference kept across "
                            f"frames; keep a ServiceRef<{service}> or an ax::Ref<{service}>")
    return sorted(problems, key=lambda p: (p.split(":")[0], int(p.split(":")[1])))


def main():
    return run(__doc__, check, lambda n: f"{n} service lookup(s) break the one way of reaching a service")


if __name__ == "__main__":
    sys.exit(main())
