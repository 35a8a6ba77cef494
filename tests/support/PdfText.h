#pragma once
// What a printed page shows, read from a PDF's text layer with poppler's
// pdftotext: each word with its page and box in points. Tests check that
// text is on the page it belongs to and of a readable size, and render a
// page to PNG with pdftoppm to look at.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/HtmlPre.h"

namespace kl::test {

struct PdfWord {
    int page = 0;  // from 1
    std::string text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    double height() const { return yMax - yMin; }
};

struct PdfText {
    int pages = 0;
    std::vector<PdfWord> words;

    std::vector<const PdfWord*> onPage(int page) const {
        std::vector<const PdfWord*> found;
        for (const PdfWord& word : words)
            if (word.page == page) found.push_back(&word);
        return found;
    }
};

inline bool hasTool(const char* name) {
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

inline std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

namespace pdf_detail {

inline std::optional<double> attribute(const std::string& line, const std::string& name) {
    const std::size_t at = line.find(name + "=\"");
    if (at == std::string::npos) return std::nullopt;
    return std::strtod(line.c_str() + at + name.size() + 2, nullptr);
}

}  // namespace pdf_detail

// nullopt when pdftotext is missing or cannot read the file.
inline std::optional<PdfText> readPdfText(const std::filesystem::path& pdf) {
    if (!hasTool("pdftotext")) return std::nullopt;
    const std::string command = "pdftotext -bbox " + shellQuoted(pdf.string()) + " - 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return std::nullopt;
    std::string output;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) output.append(buffer, n);
    PdfText text;
    for (std::size_t start = 0; start < output.size();) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        if (line.find("<page ") != std::string::npos) {
            ++text.pages;
        } else if (const std::size_t open = line.find("<word "); open != std::string::npos) {
            const std::size_t textStart = line.find('>', open);
            const std::size_t textEnd = line.find("</word>", textStart);
            if (textStart == std::string::npos || textEnd == std::string::npos) continue;
            PdfWord word;
            word.page = text.pages;
            word.text = unescapedHTML(line.substr(textStart + 1, textEnd - textStart - 1));
            word.xMin = pdf_detail::attribute(line, "xMin").value_or(0);
            word.yMin = pdf_detail::attribute(line, "yMin").value_or(0);
            word.xMax = pdf_detail::attribute(line, "xMax").value_or(0);
            word.yMax = pdf_detail::attribute(line, "yMax").value_or(0);
            text.words.push_back(std::move(word));
        }
    }
    return text;
}

// Page `page` of the PDF as a PNG at 72 dots per inch; whether it was made.
inline bool renderPdfPage(const std::filesystem::path& pdf, int page, const std::filesystem::path& png) {
    if (!hasTool("pdftoppm")) return false;
    std::filesystem::path stem = png;
    stem.replace_extension();
    const std::string number = std::to_string(page);
    const std::string command = "pdftoppm -png -r 72 -singlefile -f " + number + " -l " + number + " " +
                                shellQuoted(pdf.string()) + " " + shellQuoted(stem.string()) + " 2>/dev/null";
    return std::system(command.c_str()) == 0 && std::filesystem::exists(png);
}

}  // namespace kl::test
