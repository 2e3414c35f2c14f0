#!/usr/bin/env python3
"""derive_truth.py on a small source written for this test (ctest: derive_truth)."""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import derive_truth  # noqa: E402

SOURCE = r"""
\documentclass{article}
\SweaveOpts{keep.source=TRUE}
\newenvironment{mycode}{\verbatim}{\endverbatim}
\author{A. Author\thanks{Funded by a grant.}}
\begin{document}
\title{Not a heading}
\section{Introduction}
We fit the \pkg{zoo} model\footnote{See \url{https://example.org} for \emph{details}.} to
data\\[1ex] with na\"ive priors. % a comment with \section{Hidden}
\begin{verbatim}
\section{Not real}
\bibliography{shown}
\end{verbatim}
\subsection*{The matrix $\Psi$}
The loss is
\begin{equation}
  L(\theta) = \sum_i (y_i - x_i \theta)^2
\end{equation}
and also
\[ a = b \]
$$ c = d $$
<<fit, echo=TRUE>>=
fit <- lm(y ~ x)
@
<<setup, echo=FALSE>>=
options(width = 60)
@
<<plot, fig=TRUE, include=FALSE>>=
plot(fit)
@
\begin{figure}
\caption{Unplaced words}
\end{figure}
\begin{mycode}
\def\Hidden{words}
\end{mycode}
\subsubsection{Last words}
Closing sentence with a tail \(\mathrm{where}\).
\begin{thebibliography}{9}
\bibitem{a} A. Author. A book.
\end{thebibliography}
\end{document}
\section{After the end}
"""


class DeriveTruth(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        path = os.path.join(cls.dir.name, "paper.Rnw")
        with open(path, "w", encoding="utf-8") as f:
            f.write(SOURCE)
        cls.truth = derive_truth.derive_file(path)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_headings_and_levels(self):
        self.assertEqual(self.truth["headings"],
                         ["Introduction", "The matrix Ψ", "Last words", "References"])
        self.assertEqual(self.truth["levels"], [1, 2, 3, 1])

    def test_code_chunks_shown(self):
        # Sweave's include=FALSE keeps the figure out, not the code.
        self.assertEqual(self.truth["code"], ["\\section{Not real}\n\\bibliography{shown}", "fit <- lm(y ~ x)", "plot(fit)",
                                              "\\def\\Hidden{words}"])

    def test_display_equations(self):
        # The line break with its space (\\[1ex]) is no display.
        self.assertEqual(self.truth["equations"], ["the loss is", "is and also", "is and also"])

    def test_footnotes(self):
        self.assertEqual(self.truth["footnotes"], ["Funded by a grant.", "See https://example.org for details."])

    def test_order_anchors(self):
        order = self.truth["order"]
        self.assertLess(order.index("introduction"), order.index("naïve"))
        self.assertLess(order.index("naïve"), order.index("closing"))
        for absent in ("hidden", "unplaced", "options", "details", "theta", "after", "where", "mathrm"):
            self.assertNotIn(absent, order)

    def test_references_and_citations(self):
        # A written list: its \\bibitem's; the source cites nothing.
        self.assertEqual(self.truth["references"], 1)
        self.assertEqual(derive_truth.cited(r"\citet{a} and \citep[p. 2]{b,a}; \citeauthor{c} \nocite{d}"), (4, 3))
        self.assertEqual(derive_truth.cited(r"\nocite{*}\cite{a}"), (None, 1))

    def test_bib_entries(self):
        bib = r"""@String{RCoreTeam = "{R Core Team}" }
@Article{a, author = {Fran{\c{c}}ois, Romain and Dirk Eddelbuettel and others},
  title = "{Rcpp}: Seamless {R}", year = 2011, doi = {10.18637/jss.v040.i08}}
@Manual{b, author = RCoreTeam, title = {Writing R extensions}, year = {2021}}
"""
        a, b = derive_truth.bib_entries(bib)
        self.assertEqual(a, {"key": "a", "authors": ["François", "Eddelbuettel"], "title": "Rcpp: Seamless R",
                             "year": 2011, "doi": "10.18637/jss.v040.i08"})
        self.assertEqual(b["authors"], ["R Core Team"])
        self.assertEqual(b["year"], 2021)

    def test_rmd(self):
        path = os.path.join(self.dir.name, "note.Rmd")
        with open(path, "w", encoding="utf-8") as f:
            f.write("---\ntitle: x\n---\n# Start\nText^[A note.] here.\n\n```{r, echo=FALSE}\nhidden()\n```\n"
                    "```{r}\nshown()\n```\n## Then\n$$ x $$\n")
        truth = derive_truth.derive_file(path)
        self.assertEqual(truth["headings"], ["Start", "Then"])
        self.assertEqual(truth["levels"], [1, 2])
        self.assertEqual(truth["code"], ["shown()"])
        self.assertEqual(truth["footnotes"], ["A note."])
        self.assertEqual(len(truth["equations"]), 1)


if __name__ == "__main__":
    unittest.main()
