#!/usr/bin/env python3
"""Fails on the coroutine code g++ 12 miscompiles (docs/architecture.md, "Known traps").

Inside a coroutine (a function or lambda whose own body uses co_await, co_return or co_yield):

1. Every co_await stands in a statement of its own and awaits a named object:
       co_await task;            x = co_await task;       const T x = co_await task;
       co_return co_await task;  co_await std::move(task);
   where `task` is a variable or a member (`a.b`, `p->b`, `tasks[i]`, `*p`). Anything else is
   reported: awaiting a call or a braced temporary (`co_await f(x)`, `co_await Awaiter{...}`,
   `co_await QtConcurrent::run(...)`, `co_await [..]{...}()`), and a co_await inside a larger
   expression (`if (!co_await task)`, `f(co_await task)`, `co_await a + 1`).
2. No variable is declared in the condition of an if, while or switch (`if (auto x = f())`,
   `if (const T *p = find(); p && ...)`): declare it in a statement before.

Plain functions are not checked. Lines listed in tools/coroutine_allowlist.txt (path and the
line's text) are known occurrences waiting for a fix; they are reported as a note only, and an
entry that no longer matches anything is an error, so the list only shrinks.

Usage: check_coroutines.py [ROOT]   (ROOT defaults to the repository root; scans src, server, cli)
"""

import os
import re
import sys

FOLDERS = ("src", "server", "cli")
SUFFIXES = (".cpp", ".h")
CONTROL = {"if", "while", "for", "switch", "catch", "return", "co_return", "sizeof", "decltype", "alignof",
           "static_assert", "noexcept", "requires"}
SPECIFIERS = {"const", "noexcept", "override", "final", "mutable", "volatile", "&", "&&"}


def strip(text):
    """Blanks out comments, string and character literals, keeping every newline and offset."""
    out = list(text)
    i, n = 0, len(text)

    def blank(a, b):
        for k in range(a, b):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            blank(i, j)
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            blank(i, j)
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            end = n if end < 0 else end + len(m.group(1)) + 2
            blank(i + 1, end)
            i = end
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            blank(i + 1, min(j, n))
            i = j + 1
        else:
            i += 1
    return "".join(out)


def matching(text, open_at, opening, closing):
    depth = 0
    for k in range(open_at, len(text)):
        if text[k] == opening:
            depth += 1
        elif text[k] == closing:
            depth -= 1
            if depth == 0:
                return k
    return len(text) - 1


def matching_back(text, close_at, opening, closing):
    depth = 0
    for k in range(close_at, -1, -1):
        if text[k] == closing:
            depth += 1
        elif text[k] == opening:
            depth -= 1
            if depth == 0:
                return k
    return 0


def previous_word(text, end):
    k = end
    while k > 0 and text[k - 1].isspace():
        k -= 1
    j = k
    while j > 0 and (text[j - 1].isalnum() or text[j - 1] == "_"):
        j -= 1
    return text[j:k], j


def opens_body(text, brace):
    """True when the '{' at `brace` opens a function or lambda body."""
    k = brace
    while True:
        while k > 0 and text[k - 1].isspace():
            k -= 1
        if k == 0:
            return False
        word, start = previous_word(text, k)
        if word in SPECIFIERS:
            k = start
            continue
        if text[k - 1] == "&":
            k -= 1
            continue
        break
    # A trailing return type: ") -> T {"
    arrow = text.rfind("->", max(0, k - 200), k)
    if arrow >= 0 and re.fullmatch(r"->[\s\w:<>,*&]*", text[arrow:k]):
        k = arrow
        while k > 0 and text[k - 1].isspace():
            k -= 1
        while True:
            word, start = previous_word(text, k)
            if word in SPECIFIERS:
                k = start
                while k > 0 and text[k - 1].isspace():
                    k -= 1
                continue
            break
    if text[k - 1] == "]":  # a lambda without parameters
        return True
    if text[k - 1] != ")":
        return False
    paren = matching_back(text, k - 1, "(", ")")
    word, _ = previous_word(text, paren)
    if word in CONTROL:
        return False
    before = text[:paren].rstrip()
    return bool(word) or before.endswith("]") or before.endswith(">")


def bodies(text):
    """(start, end) of every function and lambda body, outermost first."""
    found = []
    for m in re.finditer(r"\{", text):
        if opens_body(text, m.start()):
            found.append((m.start(), matching(text, m.start(), "{", "}")))
    return found


AWAIT = re.compile(r"\bco_await\b")
NAMED = re.compile(r"\s*(?:\*\s*)?(?:this\s*->\s*)?[A-Za-z_]\w*(?:\s*(?:\.|->)\s*[A-Za-z_]\w*|\s*\[[^\[\]();{}]*\])*")
MOVED = re.compile(r"\s*std\s*::\s*move\s*\(\s*[A-Za-z_]\w*(?:\s*(?:\.|->)\s*[A-Za-z_]\w*)*\s*\)")
DECLARATION = re.compile(
    r"\s*(?:(?:const|constexpr|static|volatile)\s+)*"
    r"(?:auto|[A-Za-z_][\w:]*(?:\s*<[^;()]*>)?(?:\s*::\s*[A-Za-z_]\w*)*)"
    r"(?:\s*[*&]+\s*|\s+)(?:const\s+)?(?:[A-Za-z_]\w*|\[[^\]]*\])\s*(?:=(?!=)|\{)")


def own_text(text, body, inner):
    """The body's text with nested bodies blanked out."""
    start, end = body
    chars = list(text[start:end + 1])
    for a, b in inner:
        for k in range(a - start, b - start + 1):
            if chars[k] != "\n":
                chars[k] = " "
    return "".join(chars)


def problems(text):
    clean = strip(text)
    found = bodies(clean)
    out = []
    for index, body in enumerate(found):
        inner = [b for b in found if b[0] > body[0] and b[1] <= body[1]]
        # Only the outermost nested bodies matter for blanking.
        inner = [b for b in inner if not any(o[0] < b[0] and b[1] <= o[1] for o in inner)]
        own = own_text(clean, body, inner)
        if not re.search(r"\bco_(?:await|return|yield)\b", own):
            continue
        base = body[0]
        for m in AWAIT.finditer(own):
            operand_at = m.end()
            named = MOVED.match(own, operand_at) or NAMED.match(own, operand_at)
            after = own[named.end():].lstrip() if named else ""
            if not named or not after.startswith(";"):
                out.append((base + m.start(), "co_await of a temporary or inside an expression: await a named task "
                                              "in a statement of its own"))
                continue
            before = own[:m.start()].rstrip()
            if before.endswith("co_return"):
                continue
            if before.endswith("=") and not re.search(r"[=!<>+\-*/%&|^]=$|==$", before[-2:]):
                continue
            if not before or before[-1] in ";{}:)":
                if before.endswith("::"):
                    pass
                else:
                    continue
            out.append((base + m.start(), "co_await inside an expression: await in a statement of its own"))
        for m in re.finditer(r"\b(if|while|switch)\s*(?:constexpr\s*)?\(", own):
            paren = m.end() - 1
            close = matching(own, paren, "(", ")")
            condition = own[paren + 1:close]
            depth, semicolon = 0, False
            for ch in condition:
                depth += ch in "([{"
                depth -= ch in ")]}"
                if ch == ";" and depth == 0:
                    semicolon = True
            if semicolon or DECLARATION.match(condition):
                out.append((base + m.start(), "variable declared in the condition of %s inside a coroutine: declare "
                                              "it in a statement before" % m.group(1)))
    return out


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    allow_file = os.path.join(root, "tools", "coroutine_allowlist.txt")
    allowed = {}
    if os.path.exists(allow_file):
        for raw in open(allow_file, encoding="utf-8"):
            raw = raw.rstrip("\n")
            if not raw.strip() or raw.lstrip().startswith("#"):
                continue
            path, _, code = raw.partition(": ")
            allowed[(path.strip(), code.strip())] = 0
    errors, notes = [], []
    for folder in FOLDERS:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                text = open(path, encoding="utf-8", errors="replace").read()
                lines = text.split("\n")
                for offset, message in problems(text):
                    line = line_of(text, offset)
                    code = lines[line - 1].strip()
                    entry = "%s:%d: %s\n    %s" % (rel, line, message, code)
                    if (rel, code) in allowed:
                        allowed[(rel, code)] += 1
                        notes.append(entry)
                    else:
                        errors.append(entry)
    stale = ["%s: %s" % key for key, hits in allowed.items() if hits == 0]
    for entry in notes:
        print("known (tools/coroutine_allowlist.txt): " + entry)
    for entry in errors:
        print(entry)
    for entry in stale:
        print("tools/coroutine_allowlist.txt: no longer found, remove the entry: " + entry)
    if errors or stale:
        print("%d coroutine problem(s), %d stale allowlist entr(ies)" % (len(errors), len(stale)))
        return 1
    print("coroutines: no problems (%d known, listed in tools/coroutine_allowlist.txt)" % len(notes))
    return 0


if __name__ == "__main__":
    sys.exit(main())
