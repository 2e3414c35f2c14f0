#!/usr/bin/env python3
"""Derives the ground truth of the corpus's papers from the LaTeX, Sweave (.Rnw) or R Markdown
source shipped beside them: section titles and levels, code chunks, display equations, footnotes
and the order of the body's words.

    tools/corpus/derive_truth.py [--cache DIR] [--write] [--only NAME]   (manifest's sources)
    tools/corpus/derive_truth.py --file SOURCE                           (one file, JSON out)

Without --write it prints what it derived; with --write it merges the derived members into
truth.json, keeping what was recorded by hand (title, authors, year, doi) and every member named
in a paper's "keep" list (entries corrected by hand after checking the rendered pages).
"""

import argparse
import gzip
import json
import os
import re
import subprocess
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))

# Words as the report compares them: runs of letters and digits that hold a letter, lower case.
WORD = re.compile(r"[^\W_]+", re.UNICODE)


def words(text):
    return [w.lower() for w in WORD.findall(text) if any(c.isalpha() for c in w)]


def read_source(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rb") as f:
        data = f.read()
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("latin-1")


def strip_comments(text):
    # A % not escaped starts a comment up to the line's end (the line break goes too, as in TeX).
    return re.sub(r"(?<!\\)%[^\n]*\n?", "", text)


def inline_inputs(text, folder, depth=0):
    """Replaces \\input{f} and \\include{f} by the file's text where it is there."""
    if depth > 4:
        return text

    def repl(m):
        name = m.group(1).strip()
        for candidate in (name, name + ".tex", name + ".tex.gz", name + ".gz"):
            p = os.path.join(folder, candidate)
            if os.path.isfile(p):
                return inline_inputs(strip_comments(read_source(p)), folder, depth + 1)
        return ""

    return re.sub(r"\\(?:input|include)\{([^}]*)\}", repl, text)


def braced(text, i):
    """The group opening at text[i] == '{': (content, index after the closing brace)."""
    depth = 0
    j = i
    while j < len(text):
        c = text[j]
        if c == "\\":
            j += 2
            continue
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                return text[i + 1:j], j + 1
        j += 1
    return text[i + 1:], len(text)


def skip_space(text, i):
    while i < len(text) and text[i] in " \t\n":
        i += 1
    return i


def command_args(text, i):
    """Skips optional [..] arguments and a * after a command; returns (star, index)."""
    star = False
    if i < len(text) and text[i] == "*":
        star = True
        i += 1
    while True:
        j = skip_space(text, i)
        if j < len(text) and text[j] == "[":
            depth = 0
            k = j
            while k < len(text):
                if text[k] == "[":
                    depth += 1
                elif text[k] == "]":
                    depth -= 1
                    if depth == 0:
                        break
                k += 1
            i = k + 1
        else:
            return star, i


ACCENTS = {
    '"': {"a": "ä", "o": "ö", "u": "ü", "A": "Ä", "O": "Ö", "U": "Ü", "e": "ë", "i": "ï", "I": "Ï", "y": "ÿ"},
    "'": {"a": "á", "e": "é", "i": "í", "o": "ó", "u": "ú", "A": "Á", "E": "É", "I": "Í", "O": "Ó", "U": "Ú",
          "c": "ć", "n": "ń", "s": "ś", "z": "ź", "y": "ý"},
    "`": {"a": "à", "e": "è", "i": "ì", "o": "ò", "u": "ù", "A": "À", "E": "È"},
    "^": {"a": "â", "e": "ê", "i": "î", "o": "ô", "u": "û", "A": "Â", "E": "Ê", "O": "Ô"},
    "~": {"a": "ã", "o": "õ", "n": "ñ", "A": "Ã", "O": "Õ", "N": "Ñ"},
    "c": {"c": "ç", "C": "Ç"},
    "v": {"c": "č", "s": "š", "z": "ž", "r": "ř", "e": "ě", "C": "Č", "S": "Š", "Z": "Ž"},
}
SYMBOLS = {
    "ss": "ß", "ae": "æ", "AE": "Æ", "oe": "œ", "OE": "Œ", "o": "ø", "O": "Ø", "aa": "å", "AA": "Å",
    "l": "ł", "L": "Ł", "i": "ı", "&": "&", "%": "%", "_": "_", "#": "#", "$": "$", "{": "{", "}": "}",
    "LaTeX": "LaTeX", "TeX": "TeX", "LaTeXe": "LaTeX2e", "ldots": "...", "dots": "...", "textasciitilde": "~",
    "S": "§", "euro": "€", "textbackslash": "\\", "Xy": "XY",
}
GREEK = ["alpha", "beta", "gamma", "delta", "epsilon", "varepsilon", "zeta", "eta", "theta", "vartheta", "iota",
         "kappa", "lambda", "mu", "nu", "xi", "pi", "rho", "sigma", "tau", "upsilon", "phi", "varphi", "chi",
         "psi", "omega", "Gamma", "Delta", "Theta", "Lambda", "Xi", "Pi", "Sigma", "Upsilon", "Phi", "Psi",
         "Omega"]
GREEK_CHARS = "αβγδεεζηθϑικλμνξπρστυφφχψωΓΔΘΛΞΠΣΥΦΨΩ"
for name, char in zip(GREEK, GREEK_CHARS):
    SYMBOLS[name] = char

# Commands whose arguments never print as the body's words.
DROP = {
    "cite", "citep", "citet", "citealp", "citealt", "citeauthor", "citeyear", "citeyearpar", "nocite",
    "parencite", "textcite", "autocite", "ref", "eqref", "pageref", "autoref", "cref", "Cref", "label",
    "includegraphics", "bibliography", "bibliographystyle", "vspace", "hspace", "setlength", "addtolength",
    "setcounter", "addtocounter", "newcommand", "renewcommand", "providecommand", "def", "SweaveOpts",
    "footnote", "thanks", "index", "hypersetup", "usepackage", "documentclass", "pagestyle",
    "thispagestyle", "addcontentsline", "markboth", "markright", "newpage", "clearpage", "vskip",
    "hskip", "includepdf", "DeclareGraphicsExtensions", "graphicspath", "setkeys", "color", "definecolor",
    "rule", "phantom", "selectlanguage", "begin", "end", "item",
    "newtheorem", "email", "Plainauthor", "Plaintitle", "Shorttitle", "Keywords", "Plainkeywords",
    "Address", "Abstract", "author", "title", "date", "affil", "affiliation", "address", "keywords",
    "VignetteIndexEntry", "maketitle", "tableofcontents", "listoffigures", "listoftables", "appendix",
    "centering", "noindent", "par", "medskip", "bigskip", "smallskip", "linebreak", "pagebreak",
}
# How many groups a dropped command takes, where it is not one.
GROUPS = {"newcommand": 2, "renewcommand": 2, "providecommand": 2, "setlength": 2, "addtolength": 2,
          "setcounter": 2, "addtocounter": 2, "definecolor": 3, "rule": 2, "setkeys": 2}
# Commands whose first group does not print and whose second does (\foreignlanguage{ngerman}{text}).
FIRST_ARG_DROPPED = {"foreignlanguage", "href", "textcolor", "colorbox", "raisebox"}

SECTION_LEVEL = {"part": -1, "chapter": 0, "section": 1, "subsection": 2, "subsubsection": 3}
MATH_ENVS = ["equation", "align", "eqnarray", "gather", "multline", "displaymath", "flalign", "alignat"]
CODE_ENVS = ["verbatim", "Verbatim", "lstlisting", "Schunk", "Sinput", "Soutput", "Scode", "Code",
             "CodeChunk", "CodeInput", "CodeOutput", "minted", "alltt", "example", "BVerbatim", "LVerbatim"]
FLOAT_ENVS = ["figure", "table", "tabular", "tabularx", "longtable", "thebibliography", "tikzpicture",
              "picture", "wrapfigure", "sidewaystable", "sidewaysfigure"]


# The preamble's own commands without arguments (\newcommand{\R}{\textsf{R}}), set per source.
MACROS = {}


def read_macros(preamble):
    MACROS.clear()
    for m in re.finditer(r"\\(?:newcommand|renewcommand|providecommand)\*?\s*\{?\\([A-Za-z]+)\}?\s*\{", preamble):
        body, _ = braced(preamble, m.end() - 1)
        MACROS[m.group(1)] = body
    for m in re.finditer(r"\\def\s*\\([A-Za-z]+)\s*\{", preamble):
        body, _ = braced(preamble, m.end() - 1)
        MACROS[m.group(1)] = body


def plain(text, depth=0):
    """LaTeX text to the words it prints: commands out, arguments of text commands in."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c == "\\":
            m = re.match(r"\\([A-Za-z]+|.)", text[i:], re.S)
            if not m:
                i += 1
                continue
            name = m.group(1)
            i += len(m.group(0))
            if name in ACCENTS and i < n:
                j = skip_space(text, i) if name.isalpha() else i
                if j < n and text[j] == "{":
                    arg, j = braced(text, j)
                    arg = arg.strip("\\")
                else:
                    arg, j = text[j:j + 1], j + 1
                out.append(ACCENTS[name].get(arg, arg))
                i = j
                continue
            if name in SYMBOLS:
                out.append(SYMBOLS[name])
                continue
            if name == "\\":
                out.append(" ")
                continue
            if name == "(":
                # \( ... \) is inline math, like $ ... $.
                end = text.find("\\)", i)
                i = n if end < 0 else end + 2
                out.append(" ")
                continue
            if name in ("verb", "lstinline") and i < n:
                _, i = command_args(text, i)
                if i < n and text[i] == "{":
                    arg, i = braced(text, i)
                else:
                    delim = text[i]
                    end = text.find(delim, i + 1)
                    end = n if end < 0 else end
                    arg, i = text[i + 1:end], end + 1
                out.append(arg)
                continue
            _, i = command_args(text, i)
            if name in MACROS and depth < 5:
                out.append(plain(MACROS[name], depth + 1))
                continue
            if name == "def":
                # \def\name#1#2{body}: the name, the parameters and the body.
                j = text.find("{", i)
                if j >= 0:
                    _, i = braced(text, j)
                out.append(" ")
                continue
            if name in DROP:
                for _ in range(GROUPS.get(name, 1)):
                    j = skip_space(text, i)
                    if j >= n or text[j] != "{":
                        break
                    _, i = braced(text, j)
                out.append(" ")
                continue
            if name in FIRST_ARG_DROPPED:
                # The next group prints (its braces go like any other).
                j = skip_space(text, i)
                if j < n and text[j] == "{":
                    _, i = braced(text, j)
                out.append(" ")
                continue
            out.append(" " if name.isalpha() else "")
            continue
        if c == "{" or c == "}":
            i += 1
            continue
        if c == "~":
            out.append(" ")
            i += 1
            continue
        if c == "$":
            # Inline math prints symbols, not the body's words.
            end = text.find("$", i + 1)
            i = n if end < 0 else end + 1
            out.append(" ")
            continue
        if text.startswith("``", i) or text.startswith("''", i):
            out.append('"')
            i += 2
            continue
        if text.startswith("---", i):
            out.append("—")
            i += 3
            continue
        if text.startswith("--", i):
            out.append("–")
            i += 2
            continue
        out.append(c)
        i += 1
    return re.sub(r"\s+", " ", "".join(out)).strip()


def math_plain(text):
    """A heading's inline math: its letters (Greek by name), for titles such as '... matrix $\\Psi$'."""
    def repl(m):
        body = m.group(1)
        body = re.sub(r"\\([A-Za-z]+)", lambda g: SYMBOLS.get(g.group(1), ""), body)
        return re.sub(r"[{}^_\\]", "", body)
    return re.sub(r"\$([^$]*)\$", repl, text)


def code_environments(preamble):
    """The preamble's own verbatim-like environments (\DefineVerbatimEnvironment{Sinput}, an
    environment or \def that starts \verbatim, alltt or a listing)."""
    names = set()
    for m in re.finditer(r"\\(?:DefineVerbatimEnvironment|lstnewenvironment|newminted)\s*\{\\?([A-Za-z*]+)\}", preamble):
        names.add(m.group(1))
    for m in re.finditer(r"\\(?:re)?newenvironment\s*\{([A-Za-z*]+)\}(?:\[[^\]]*\])*\s*\{", preamble):
        begin, _ = braced(preamble, m.end() - 1)
        if re.search(r"verbatim|Verbatim|alltt|lstlisting", begin):
            names.add(m.group(1))
    for m in re.finditer(r"\\def\s*\\([A-Za-z]+)\s*\{", preamble):
        body, _ = braced(preamble, m.end() - 1)
        if re.search(r"\\@?verbatim|\\Verbatim", body):
            names.add(m.group(1))
    return names


def env_pattern(names):
    alt = "|".join(re.escape(n) for n in names)
    return re.compile(r"\\begin\{(" + alt + r")(\*?)\}(.*?)\\end\{\1\2\}", re.S)


def sweave_chunks(body, global_echo=True):
    """Sweave and knitr chunks <<opts>>= ... @: (start, end, options, code)."""
    out = []
    named = {}
    # A chunk ends at a line "@" or where the next chunk starts.
    for m in re.finditer(r"^[ \t]*<<(.*?)>>=[ \t]*\n(.*?)(?:^[ \t]*@[^\n]*$|(?=^[ \t]*<<[^\n]*>>=))", body, re.S | re.M):
        options, code = m.group(1), m.group(2)
        label = options.split(",")[0].strip()
        if label and "=" not in label:
            named[label] = code
        # <<name>> inside a chunk stands for that chunk's code.
        code = re.sub(r"^[ \t]*<<([^>]*)>>[ \t]*$", lambda r: named.get(r.group(1).strip(), "").rstrip("\n"),
                      code, flags=re.M)
        out.append((m.start(), m.end(), options, code))
    return out


def shown(options, global_echo=True, knitr=True):
    opts = options.replace(" ", "")
    # knitr's include=FALSE hides the chunk; Sweave's only keeps its figure out.
    if knitr and re.search(r"(^|,)include=(FALSE|false|F)(,|$)", opts):
        return False
    m = re.search(r"(^|,)echo=(TRUE|true|T|FALSE|false|F)(,|$)", opts)
    if m:
        return m.group(2) in ("TRUE", "true", "T")
    return global_echo


def last_words(text, count=3):
    w = words(plain(math_plain(text)))
    return " ".join(w[-count:])


def derive_latex(text, folder):
    text = inline_inputs(strip_comments(text), folder)
    begin = text.find("\\begin{document}")
    preamble = text[:begin] if begin >= 0 else ""
    body = text[begin + len("\\begin{document}"):] if begin >= 0 else text
    end = body.rfind("\\end{document}")
    if end >= 0:
        body = body[:end]
    read_macros(preamble)
    knitr = bool(re.search(r"\\VignetteEngine\{knitr|opts_chunk\$set|library\(knitr\)", text))
    global_echo = True
    for opts in re.findall(r"\\SweaveOpts\{([^}]*)\}", preamble + body):
        if re.search(r"echo\s*=\s*(FALSE|false|F)\b", opts):
            global_echo = False
    if re.search(r"opts_chunk\$set\([^)]*echo\s*=\s*(FALSE|F)\b", body):
        global_echo = False

    # Pieces in order: ("code", text), ("math", before-words), ("prose", text).
    spans = []
    for s, e, opts, code in sweave_chunks(body):
        spans.append((s, e, "chunk", (opts, code)))
    masked = list(body)

    def mask(s, e):
        for k in range(s, e):
            if masked[k] != "\n":
                masked[k] = " "

    for s, e, _, _ in spans:
        mask(s, e)
    mtext = "".join(masked)
    code_envs = CODE_ENVS + sorted(code_environments(preamble) - set(CODE_ENVS))
    for m in env_pattern(code_envs).finditer(mtext):
        if m.group(1) in ("Sinput", "Soutput", "CodeInput", "CodeOutput") and any(
                o.start() < m.start() and m.end() < o.end() for o in env_pattern(["Schunk", "CodeChunk"]).finditer(mtext)):
            continue
        code = m.group(3)
        if m.group(1) in ("Verbatim", "BVerbatim", "LVerbatim", "lstlisting", "minted"):
            code = re.sub(r"\A\s*(\[[^\]\n]*\])?(\{[^}\n]*\})?", "", code) if m.group(1) == "minted" else \
                re.sub(r"\A\s*\[[^\]\n]*\]", "", code)
        code = re.sub(r"^[ \t]*\\(begin|end)\{(Sinput|Soutput|CodeInput|CodeOutput)\}[ \t]*\n?", "", code, flags=re.M)
        spans.append((m.start(), m.end(), "code", code))
        mask(m.start(), m.end())
    mtext = "".join(masked)
    codeless = mtext
    for m in env_pattern(FLOAT_ENVS).finditer(mtext):
        spans.append((m.start(), m.end(), "float", None))
        mask(m.start(), m.end())
    mtext = "".join(masked)
    for m in env_pattern(MATH_ENVS).finditer(mtext):
        spans.append((m.start(), m.end(), "math", None))
        mask(m.start(), m.end())
    mtext = "".join(masked)
    # \[ ... \] and $$ ... $$, but not a line break with its space (\\[1ex]) nor \$\$.
    for m in re.finditer(r"(?<!\\)\\\[(.*?)(?<!\\)\\\]|(?<!\\)\$\$(.*?)(?<!\\)\$\$", mtext, re.S):
        spans.append((m.start(), m.end(), "math", None))
        mask(m.start(), m.end())
    mtext = "".join(masked)
    spans.sort()

    truth = {"headings": [], "levels": [], "code": [], "equations": [], "footnotes": []}
    raw_levels = []
    prose_parts = []
    pos = 0

    def take_prose(chunk):
        # Headings, footnotes and the body's words of a piece of running text, in order.
        heading_re = re.compile(r"\\(part|chapter|section|subsection|subsubsection)\b")
        k = 0
        while True:
            m = heading_re.search(chunk, k)
            stop = m.start() if m else len(chunk)
            take_text(chunk[k:stop])
            if not m:
                break
            star, j = command_args(chunk, m.end())
            j = skip_space(chunk, j)
            if j < len(chunk) and chunk[j] == "{":
                title, j = braced(chunk, j)
                t = plain(math_plain(title))
                if t:
                    truth["headings"].append(t)
                    raw_levels.append(SECTION_LEVEL[m.group(1)])
                    prose_parts.append(t + ".")
            k = j

    def take_text(chunk):
        # \thanks prints as a footnote of the title page.
        for m in re.finditer(r"\\(?:footnote|thanks)(?:\[[^]]*\])?\s*\{", chunk):
            note, _ = braced(chunk, m.end() - 1)
            t = plain(note)
            if t:
                truth["footnotes"].append(t)
        prose_parts.append(plain(chunk))

    for m in re.finditer(r"\\thanks\s*\{", preamble):
        note, _ = braced(preamble, m.end() - 1)
        if plain(note):
            truth["footnotes"].append(plain(note))
    for s, e, kind, data in spans:
        if s < pos:
            continue
        take_prose(body[pos:s])
        pos = e
        if kind == "chunk":
            opts, code = data
            if shown(opts, global_echo, knitr) and code.strip():
                truth["code"].append(code.strip("\n"))
        elif kind == "code":
            if data.strip():
                truth["code"].append(data.strip("\n"))
        elif kind == "math":
            truth["equations"].append(last_words(" ".join(prose_parts)))
    take_prose(body[pos:])

    # The bibliography prints an unnumbered section of its own.
    # (Looked for outside code and verbatim, where a paper may show the command itself.)
    m = re.search(r"\\bibliography\{|\\printbibliography|\\begin\{thebibliography\}", codeless)
    if m:
        before = len(re.findall(r"\\(?:part|chapter|section|subsection|subsubsection)\b", codeless[:m.start()]))
        top = min(raw_levels) if raw_levels else 1
        truth["headings"].insert(before, bibliography_name(preamble))
        raw_levels.insert(before, max(top, 0 if "\\chapter" in body else 1))
    top = min(raw_levels) if raw_levels else 1
    truth["levels"] = [lv - top + 1 for lv in raw_levels]
    truth["order"] = anchors(words(" ".join(prose_parts)))
    truth["references"], truth["citations"] = cited(codeless)
    return truth


CITE = re.compile(r"\\(cite|citep|citet|citealp|citealt|Cite|Citep|Citet|parencite|textcite|autocite|citeauthor|"
                  r"citeyear|citeyearpar|nocite)\*?(?:\s*\[[^\]]*\]){0,2}\s*\{([^}]*)\}")


def cited(text):
    """The entries the bibliography prints (the keys cited, \\nocite's too; \\bibitem's of a written
    list) and the citations in the text that name a year or a label (\\citeauthor's do not)."""
    items = re.findall(r"\\bibitem\b", text)
    keys = []
    markers = 0
    everything = False
    for m in CITE.finditer(text):
        names = [k.strip() for k in m.group(2).split(",") if k.strip()]
        if "*" in names:
            everything = True
        for k in names:
            if k not in keys and k != "*":
                keys.append(k)
        if m.group(1) not in ("nocite", "citeauthor"):
            markers += len(names)
    if items:
        return len(items), markers
    if not keys or everything:
        return None, markers or None
    return len(keys), markers


def bibliography_name(preamble):
    """The heading the bibliography prints: by the class, and by babel's or polyglossia's main language."""
    m = re.search(r"\\usepackage\[([^\]]*)\]\{babel\}", preamble)
    language = m.group(1).split(",")[-1].strip() if m else ""
    m = re.search(r"\\setmainlanguage(?:\[[^\]]*\])?\{([^}]*)\}", preamble)
    language = m.group(1).strip() if m else language
    names = {"brazil": "Referências", "brazilian": "Referências", "portuguese": "Referências",
             "portuges": "Referências", "ngerman": "Literatur", "german": "Literatur", "french": "Références",
             "francais": "Références", "spanish": "Referencias", "czech": "Reference", "italian": "Riferimenti bibliografici"}
    if language in names:
        return names[language]
    return "Bibliography" if re.search(r"\\documentclass(\[[^\]]*\])?\{(book|report|memoir|scrbook|scrreprt)\}", preamble) \
        else "References"


def derive_rmd(text):
    truth = {"headings": [], "levels": [], "code": [], "equations": [], "footnotes": []}
    body = re.sub(r"\A---\n.*?\n---\n", "", text, flags=re.S)
    prose = []
    raw = []
    pos = 0
    for m in re.finditer(r"^```\s*(\{[^}]*\}|\w*)[^\n]*\n(.*?)^```[ \t]*$", body, re.S | re.M):
        prose.append(body[pos:m.start()])
        pos = m.end()
        head = m.group(1)
        if head.startswith("{") and not shown(head.strip("{}").split(" ", 1)[-1] if " " in head else ""):
            continue
        if m.group(2).strip():
            truth["code"].append(m.group(2).strip("\n"))
    prose.append(body[pos:])
    text_parts = []
    for part in prose:
        for line in part.split("\n"):
            h = re.match(r"^(#{1,4})\s+(.*?)\s*(\{[^}]*\})?\s*#*\s*$", line)
            if h:
                t = plain(math_plain(h.group(2)))
                truth["headings"].append(t)
                raw.append(len(h.group(1)))
        for m in re.finditer(r"\$\$.*?\$\$|\\\[.*?\\\]", part, re.S):
            truth["equations"].append(last_words(part[:m.start()]))
        for m in re.finditer(r"\^\[([^\]]*)\]", part):
            truth["footnotes"].append(plain(m.group(1)))
        cleaned = re.sub(r"\$\$.*?\$\$|\\\[.*?\\\]|\^\[[^\]]*\]|`[^`]*`|\[([^\]]*)\]\([^)]*\)", r" \1 ", part, flags=re.S)
        text_parts.append(plain(re.sub(r"^#+", "", cleaned, flags=re.M)))
    top = min(raw) if raw else 1
    truth["levels"] = [lv - top + 1 for lv in raw]
    truth["order"] = anchors(words(" ".join(text_parts)))
    keys = []
    markers = 0
    for part in prose:
        for m in re.finditer(r"(?<![\w@])-?@([A-Za-z][\w:.#$%&+?<>~/-]*\w)", part):
            markers += 1
            if m.group(1) not in keys:
                keys.append(m.group(1))
    truth["references"], truth["citations"] = (len(keys) or None), (markers or None)
    return truth


def anchors(sequence):
    """The words that occur once in the body (four letters or more), in the body's order."""
    counts = {}
    for w in sequence:
        counts[w] = counts.get(w, 0) + 1
    return [w for w in sequence if counts[w] == 1 and len(w) >= 4 and not w.isdigit()]


def derive_file(path):
    text = read_source(path)
    if re.search(r"\.(Rmd|md)(\.gz)?$", path):
        return derive_rmd(text)
    return derive_latex(text, os.path.dirname(path))


def manifest(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            cols = line.rstrip("\n").split("\t")
            rows.append({"name": cols[0], "package": cols[1], "path": cols[3],
                         "source": cols[5] if len(cols) > 5 and cols[5] else None})
    return rows


# Papers without their source whose package ships the .bib their reference list was made from.
BIBS = {name: "r-cran-rcpp/usr/lib/R/site-library/Rcpp/bib/Rcpp.bib"
        for name in ("rcpp-introduction", "rcpp-jss", "rcpp-attributes", "rcpp-extending", "rcpp-libraries",
                     "rcpp-modules", "rcpp-package", "rcpp-sugar", "rcpp-faq", "rcppgsl", "rcpparmadillo",
                     "rcppeigen", "nanotime", "rprotobuf")}
BIBS["annoy"] = "r-cran-rcppannoy/usr/lib/R/site-library/RcppAnnoy/rmd/rcppannoy.bib"


def bib_entries(text):
    """The entries of a .bib file: {"key", "authors" (family names), "title", "year", "doi"}; @String
    abbreviations expanded, braces and TeX accents dropped."""
    strings = {}
    entries = []
    for m in re.finditer(r"@(\w+)\s*\{", text):
        kind = m.group(1).lower()
        body, end = braced(text, m.end() - 1)
        if kind == "string":
            k, _, v = body.partition("=")
            v = v.strip()
            strings[k.strip().lower()] = v[1:-1] if len(v) >= 2 and v[0] in '"{' else v
            continue
        if kind in ("comment", "preamble"):
            continue
        key, _, rest = body.partition(",")
        fields = {}
        i = 0
        while True:
            f = re.compile(r"\s*([A-Za-z-]+)\s*=\s*").match(rest, i)
            if not f:
                break
            name, j = f.group(1).lower(), f.end()
            parts = []
            while j < len(rest):
                if rest[j] == "{":
                    v, j = braced(rest, j)
                    parts.append(v)
                elif rest[j] == '"':
                    k = rest.index('"', j + 1)
                    parts.append(rest[j + 1:k])
                    j = k + 1
                else:
                    w = re.compile(r"[\w.+-]+").match(rest, j)
                    if not w:
                        break
                    parts.append(strings.get(w.group(0).lower(), w.group(0)))
                    j = w.end()
                t = re.compile(r"\s*#\s*").match(rest, j)
                if not t:
                    break
                j = t.end()
            fields[name] = re.sub(r"\s+", " ", "".join(parts)).strip()
            c = re.compile(r"\s*,").match(rest, j)
            if not c:
                break
            i = c.end()
        def clean(v):
            # TeX's accents as the letters they print ("Fran{\\c{c}}ois" is "François").
            marks = {"'": "\u0301", "`": "\u0300", "^": "\u0302", '"': "\u0308", "~": "\u0303", "c": "\u0327",
                     "v": "\u030C", "=": "\u0304", ".": "\u0307", "u": "\u0306", "H": "\u030B"}
            v = re.sub(r"\\([`'^\"~=.uvHc])\s*\{?(\w)\}?", lambda m: m.group(2) + marks[m.group(1)], v)
            v = unicodedata.normalize("NFC", v)
            return re.sub(r"[{}]", "", v).replace("\\&", "&").strip()
        authors = []
        for raw in re.split(r"\s+and\s+", fields.get("author", "")):
            a = clean(raw).strip()
            if not a or a.lower() == "others":
                continue
            # "{R Core Team}": a name as a whole.
            whole = raw.strip().startswith("{") and raw.strip().endswith("}") and "," not in raw
            family = a if whole else a.split(",")[0].strip() if "," in a else a.split()[-1]
            authors.append(family)
        year = re.search(r"\d{4}", fields.get("year", ""))
        entries.append({"key": key.strip(), "authors": authors, "title": clean(fields.get("title", "")),
                        "year": int(year.group(0)) if year else None, "doi": fields.get("doi") or None})
    return entries


def folded_text(text):
    return re.sub(r"[^0-9a-z]", "", unicodedata.normalize("NFKD", text).encode("ascii", "ignore").decode().lower())


def printed_entries(pdf, bib):
    """The .bib's entries that the paper's reference list prints: those whose title, folded, is in
    the text after the paper's last bibliography heading."""
    text = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], capture_output=True, text=True).stdout
    at = max((m.start() for m in re.finditer(r"(?m)^\s*(References|Bibliography)\s*$", text)), default=-1)
    if at < 0:
        return []
    tail = folded_text(text[at:])
    printed = []
    for e in bib:
        title = folded_text(e["title"])
        if len(title) < 8 or title not in tail:
            continue
        # Only what the list prints: the .bib may be newer than the paper (a later year, more
        # authors, a DOI the style leaves out). The names and year stand before the title (author-
        # year styles) or after it; the DOI after it.
        where = tail.index(title)
        before, after = tail[max(0, where - 300):where], tail[where + len(title):where + len(title) + 300]
        entry = {"authors": e["authors"], "title": e["title"], "year": e["year"], "doi": e["doi"]}
        near = before[-120:] + after[:160]
        if not all(folded_text(a) in before for a in e["authors"]) or \
                (e["authors"] and folded_text(e["authors"][-1]) not in before[-200:]):
            entry["authors"] = None
        if e["year"] and str(e["year"]) not in near:
            entry["year"] = None
        if e["doi"] and folded_text(e["doi"]) not in after:
            entry["doi"] = None
        printed.append(entry)
    # Two .bib entries of one title (a package and its paper) are one printed entry: the one whose
    # fields the list shows.
    best = {}
    for entry in printed:
        key = folded_text(entry["title"])
        score = sum(entry[k] is not None for k in ("authors", "year", "doi"))
        if key not in best or score > best[key][0]:
            best[key] = (score, entry)
    return [entry for entry in printed if best[folded_text(entry["title"])][1] is entry]


DERIVED = ("headings", "levels", "code", "equations", "footnotes", "order", "references", "citations")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cache", default=os.environ.get("VELMO_CORPUS_DIR", os.path.expanduser("~/.cache/velmo-corpus")))
    ap.add_argument("--manifest", default=os.path.join(HERE, "manifest.tsv"))
    ap.add_argument("--truth", default=os.path.join(HERE, "truth.json"))
    ap.add_argument("--write", action="store_true")
    ap.add_argument("--only")
    ap.add_argument("--file")
    args = ap.parse_args()
    if args.file:
        json.dump(derive_file(args.file), sys.stdout, ensure_ascii=False, indent=1)
        print()
        return 0
    with open(args.truth, encoding="utf-8") as f:
        truth = json.load(f)
    failed = 0
    for row in manifest(args.manifest):
        if not row["source"] or (args.only and row["name"] != args.only):
            continue
        src = os.path.join(args.cache, "unpacked", row["package"], row["source"])
        if not os.path.isfile(src):
            print(f"{row['name']}: source {row['source']} not in the cache (run fetch.sh)", file=sys.stderr)
            failed = 1
            continue
        derived = derive_file(src)
        entry = truth.setdefault(row["name"], {})
        keep = set(entry.get("keep", []))
        for key in DERIVED:
            if key not in keep:
                entry[key] = derived[key]
        entry["source"] = row["source"]
        if not args.write:
            summary = {k: (len(v) if isinstance(v, list) else v) for k, v in derived.items()}
            print(row["name"], json.dumps(summary))
    for name, bib in BIBS.items():
        if args.only and name != args.only:
            continue
        pdf = os.path.join(args.cache, "papers", name + ".pdf")
        path = os.path.join(args.cache, "unpacked", bib)
        if not (os.path.isfile(pdf) and os.path.isfile(path)):
            continue
        entry = truth.setdefault(name, {})
        if "entries" not in entry.get("keep", []):
            entry["entries"] = printed_entries(pdf, bib_entries(read_source(path)))
        if not args.write:
            print(name, json.dumps({"entries": len(entry["entries"])}))
    if args.write:
        with open(args.truth, "w", encoding="utf-8") as f:
            json.dump(truth, f, ensure_ascii=False, indent=2)
            f.write("\n")
    return failed


if __name__ == "__main__":
    sys.exit(main())
