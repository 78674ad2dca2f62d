// The script reference shipped beside the user guide: it documents exactly the functions a script
// context holds, the guide leads to it, and its examples compile, call only functions that exist,
// and the one that needs no instrument runs to its end.
#include "script_test_support.h"

#include "model/plot_table.h"
#include "render/plot/legend_fields.h"
#include "platform/sys/app_folders.h"
#include "shell/file_text.h"
#include "tree_paths.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

namespace {

const std::string REFERENCE = "scripts.md";

std::string reference_text()
{
    return read_all(shipped_data_folder("Varnex") + REFERENCE);
}

// The range of argument counts: the fewest, and the most (ANY_COUNT: no bound).
constexpr int ANY_COUNT = -1;
struct COUNTS {
    int fewest;
    int most;
};

// The counts a signature's parameters show: those outside [...] are needed, those inside may be
// left out, and "..." or "{...}" stands for any number more.
COUNTS signature_counts(const std::string& parameters)
{
    COUNTS counts{0, 0};
    int depth = 0;
    int token_depth = -1;   // the depth of the parameter being read; -1 between parameters
    std::string token;
    for (const char c : parameters + ",") {
        if (c == '[' || c == ']') {
            depth += c == '[' ? 1 : -1;
        } else if (c == '{' || c == '}') {
        } else if (c == ',') {
            if (token == "...") {
                counts.most = ANY_COUNT;
            } else if (!token.empty()) {
                counts.fewest += token_depth == 0;
                if (counts.most != ANY_COUNT)
                    ++counts.most;
            }
            token.clear();
            token_depth = -1;
        } else if (c != ' ') {
            if (token_depth < 0)
                token_depth = depth;
            token += c;
        }
    }
    if (parameters.find('{') != std::string::npos)
        counts.most = ANY_COUNT;
    return counts;
}

// The signatures of the page: each function's parameters as its heading ("#### `Name(...)`") or the
// first cell of its table row ("| `Name(...)` |") shows them.
std::map<std::string, std::string> documented_signatures(const std::string& page)
{
    static const std::regex entry(R"(^(?:#+ |\| )`([A-Za-z]+)\(([^`]*)\)`)");
    std::map<std::string, std::string> signatures;
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, entry))
            signatures.emplace(match[1], match[2]);
    }
    return signatures;
}

// The functions the page documents.
std::set<std::string> documented_functions(const std::string& page)
{
    std::set<std::string> names;
    for (const auto& entry : documented_signatures(page))
        names.insert(entry.first);
    return names;
}

// The rows of the calling rules' table of functions that take other counts than their signatures
// show: "any number", "N or more", "N to M", "N or M".
std::map<std::string, COUNTS> other_counts(const std::string& page)
{
    static const std::regex header(R"(^ *\| Function \| Takes \|)");
    static const std::regex row(R"(^ *\| (.*?) \| (any number|(\d+) or more|(\d+) (?:to|or) (\d+)) \|)");
    static const std::regex name(R"(`([A-Za-z]+)`)");
    std::map<std::string, COUNTS> counts;
    std::istringstream lines(page);
    bool in_table = false;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, header)) {
            in_table = true;
            continue;
        }
        std::smatch match;
        if (!in_table || line.find('|') == std::string::npos) {
            in_table = false;
            continue;
        }
        if (!std::regex_search(line, match, row))
            continue;
        const COUNTS takes = match[3].matched   ? COUNTS{std::stoi(match[3]), ANY_COUNT}
                             : match[4].matched ? COUNTS{std::stoi(match[4]), std::stoi(match[5])}
                                                : COUNTS{0, ANY_COUNT};
        const std::string names = match[1];
        for (auto it = std::sregex_iterator(names.begin(), names.end(), name); it != std::sregex_iterator(); ++it)
            counts[(*it)[1]] = takes;
    }
    return counts;
}

// The ```js blocks of the page.
std::vector<std::string> examples(const std::string& page)
{
    std::vector<std::string> blocks;
    for (size_t at = page.find("```js\n"); at != std::string::npos; at = page.find("```js\n", at)) {
        at += 6;
        const size_t end = page.find("\n```", at);
        blocks.push_back(page.substr(at, end - at + 1));
        at = end;
    }
    return blocks;
}

// The names of the global functions that JavaScript itself gives a context (Object, Math, ...).
std::set<std::string> language_globals(v8::Isolate* isolate)
{
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> bare = v8::Context::New(isolate);
    v8::Context::Scope enter(bare);
    v8::Local<v8::Array> names = bare->Global()->GetPropertyNames(bare, v8::KeyCollectionMode::kOwnOnly,
                                                                  v8::ALL_PROPERTIES, v8::IndexFilter::kSkipIndices)
                                     .ToLocalChecked();
    std::set<std::string> out;
    for (uint32_t i = 0; i < names->Length(); ++i) {
        std::string name;
        value_text(isolate, names->Get(bare, i).ToLocalChecked(), name);
        out.insert(name);
    }
    return out;
}

std::vector<std::string> missing_from(const std::set<std::string>& names, const std::set<std::string>& in)
{
    std::vector<std::string> missing;
    std::set_difference(names.begin(), names.end(), in.begin(), in.end(), std::back_inserter(missing));
    return missing;
}

// The capitalised names an example calls that it does not define itself: "Print(", not ".Print(",
// nor a name inside a string or a comment.
std::set<std::string> called_globals(const std::string& text)
{
    static const std::regex strings_and_comments(R"("(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*'|//[^\n]*)");
    static const std::regex call(R"((^|[^.\w])([A-Z]\w*)\s*\()");
    static const std::regex definition(R"(function\s+([A-Za-z_]\w*))");
    const std::string example = std::regex_replace(text, strings_and_comments, "\"\"");
    std::set<std::string> defined;
    for (auto it = std::sregex_iterator(example.begin(), example.end(), definition); it != std::sregex_iterator(); ++it)
        defined.insert((*it)[1]);
    std::set<std::string> called;
    for (auto it = std::sregex_iterator(example.begin(), example.end(), call); it != std::sregex_iterator(); ++it) {
        if (!defined.contains((*it)[2]))
            called.insert((*it)[2]);
    }
    return called;
}

// The compile error of the text in the slot's context, empty when it compiles.
std::string compile_error(SCRIPT_SLOT& slot, const std::string& text)
{
    v8::Isolate* isolate = script_isolate();
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = slot_context(isolate, slot);
    v8::Context::Scope enter(context);
    v8::TryCatch caught(isolate);
    if (!v8::Script::Compile(context, v8_text(isolate, text)).IsEmpty())
        return "";
    std::string error;
    value_text(isolate, caught.Exception(), error);
    return error.empty() ? "does not compile" : error;
}

class ScriptReference : public ScriptTest {
protected:
    // The native functions of a script's global object beyond the language's own: the registered
    // ones.
    static std::set<std::string> registered_functions(SCRIPT_SLOT& slot, const std::set<std::string>& language)
    {
        const std::string listed = eval(
            slot, "Object.getOwnPropertyNames(globalThis).filter(n => typeof globalThis[n] == 'function' &&"
                  " /\\[native code\\]/.test(Function.prototype.toString.call(globalThis[n]))).join(',')");
        std::set<std::string> names;
        std::istringstream parts(listed);
        for (std::string name; std::getline(parts, name, ',');) {
            if (!language.contains(name))
                names.insert(name);
        }
        return names;
    }
};

}  // namespace

TEST_F(ScriptReference, DocumentsEveryRegisteredFunctionAndNoOther)
{
    const std::set<std::string> registered =
        registered_functions(live_script(), language_globals(script_isolate()));
    const std::set<std::string> documented = documented_functions(reference_text());
    ASSERT_EQ(registered.size(), SCRIPT_FUNCTION_COUNT) << "the registered names were not all found";
    EXPECT_EQ(missing_from(registered, documented), std::vector<std::string>{}) << "registered, not documented";
    EXPECT_EQ(missing_from(documented, registered), std::vector<std::string>{}) << "documented, not registered";
}

TEST_F(ScriptReference, TheUserGuideLeadsToItBesideItself)
{
    const std::string data = shipped_data_folder("Varnex");
    EXPECT_NE(read_all(data + "readme.htm").find("<a href=\"" + REFERENCE + "\">"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_regular_file(data + REFERENCE));
}

// A call with one argument more than the page gives a function, or one fewer, throws the usage
// text: the page's counts, from the signature or from the calling rules' table of other counts,
// are the program's. (A call with a count outside the range does nothing else, so every function
// can be called so.)
TEST_F(ScriptReference, EachFunctionTakesTheArgumentCountsThePageGives)
{
    const std::string page = reference_text();
    const std::map<std::string, COUNTS> others = other_counts(page);
    ASSERT_FALSE(others.empty()) << "the table of other counts";
    SCRIPT_SLOT& slot = live_script();
    const auto call = [&](const std::string& name, int count) {
        std::string js = "try { " + name + "(";
        for (int i = 0; i < count; ++i)
            js += i == 0 ? "0" : ", 0";
        return eval(slot, js + "); 'no usage' } catch (e) { String(e) }");
    };
    for (const auto& [name, parameters] : documented_signatures(page)) {
        const auto other = others.find(name);
        const COUNTS counts = other != others.end() ? other->second : signature_counts(parameters);
        for (const int outside : {counts.most == ANY_COUNT ? -1 : counts.most + 1, counts.fewest - 1}) {
            if (outside < 0)
                continue;
            const std::string thrown = call(name, outside);
            EXPECT_EQ(thrown.rfind("Usage: ", 0), 0u) << name << " takes " << outside << " arguments: " << thrown;
        }
    }
    for (const auto& [name, counts] : others)
        EXPECT_TRUE(documented_signatures(page).contains(name)) << name << " is in the table, not documented";
    EXPECT_TRUE(slot.is_live());
}

// Every call the page shows with its value ("`ScriptMinsToHMS(90.5)` is `1h 30m 30s`") gives it.
TEST_F(ScriptReference, TheCallsThePageShowsWithTheirValuesGiveThem)
{
    const std::string page = reference_text();
    static const std::regex shown("`([A-Za-z]+\\([^`]*\\))` is `([^`]*)`");
    SCRIPT_SLOT& slot = live_script();
    int calls = 0;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), shown); it != std::sregex_iterator(); ++it, ++calls)
        EXPECT_EQ(eval(slot, (*it)[1]), (*it)[2].str()) << (*it)[1];
    EXPECT_GT(calls, 0);
}

// The legend fields LegendSelect knows in a first start are those the page lists; a measurement's
// "Trace" joins them only with a plot that holds it.
TEST_F(ScriptReference, TheLegendFieldsOfAFirstStartAreThoseThePageNames)
{
    const std::string page = reference_text();
    const size_t from = page.find("The legend always knows");
    const size_t to = page.find(";", from);
    ASSERT_NE(from, std::string::npos);
    const std::string listed = page.substr(from, to - from);
    static const std::regex quoted("\"([^\"]+)\"");
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(listed.begin(), listed.end(), quoted); it != std::sregex_iterator(); ++it)
        names.insert(std::regex_replace((*it)[1].str(), std::regex("\n"), " "));
    legend_params.clear();
    load_legend_parameters();
    std::set<std::string> known;
    for (const VPVAL* field = legend_params.first(); field != nullptr; field = legend_params.next(field))
        known.insert(field->name);
    EXPECT_EQ(names, known);
    SCRIPT_SLOT& slot = live_script();
    for (const std::string& name : names)
        EXPECT_EQ(eval(slot, "typeof LegendSelect('" + name + "')"), "boolean") << name;
    EXPECT_EQ(eval(slot, "LegendSelect('Trace')"), "throw: Invalid/unknown legend field name");
    legend_params.clear();
}

TEST_F(ScriptReference, ExamplesCompileAndCallOnlyFunctionsThatExist)
{
    const std::set<std::string> language = language_globals(script_isolate());
    SCRIPT_SLOT& slot = live_script();
    const std::set<std::string> registered = registered_functions(slot, language);
    const std::vector<std::string> blocks = examples(reference_text());
    ASSERT_EQ(blocks.size(), 3u);
    for (const std::string& example : blocks) {
        const std::string first_line = example.substr(0, example.find('\n'));
        EXPECT_EQ(compile_error(slot, example), "") << first_line;
        for (const std::string& name : called_globals(example))
            EXPECT_TRUE(registered.contains(name) || language.contains(name)) << first_line << " calls " << name;
    }
}

// The example that reads measurement files runs here whole, on copies of the shipped sample.
class FileReportExample : public ScriptReference {
protected:
    // Runs the example on the files, after the sample was copied as "noise floor.vxm".
    void run_report(const std::vector<std::string>& files)
    {
        std::string report;
        for (const std::string& example : examples(reference_text())) {
            if (example.rfind("// vxm_report.js", 0) == 0)
                report = example;
        }
        ASSERT_FALSE(report.empty());
        std::filesystem::copy_file(std::string(VARNEX_SOURCE_DIR) + "/data/samples/tic_noise_floor.vxm",
                                   folder.path("noise floor.vxm"));
        script_parameters = files;
        exit_code = 7;
        EXPECT_TRUE(run(report, "vxm_report.js"));
    }
    std::vector<std::string> table_lines()
    {
        std::vector<std::string> lines;
        std::istringstream table(read_all(folder.path("vxm_report.csv")));
        for (std::string line; std::getline(table, line);)
            lines.push_back(line);
        return lines;
    }
};

TEST_F(FileReportExample, WritesItsTableAndEndsTheProgram)
{
    run_report({folder.path("noise floor.vxm")});

    const std::vector<std::string> lines = table_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "file,MHz,ADEV 1 s,ADEV 10 s,ADEV 100 s");
    // A counter's noise floor with no nominal frequency: no MHz, and an ADEV falling as 1/tau.
    std::smatch fields;
    ASSERT_TRUE(std::regex_match(lines[1], fields, std::regex(R"(noise floor\.vxm,,([0-9.e+-]+),([0-9.e+-]+),([0-9.e+-]+))")))
        << lines[1];
    EXPECT_GT(std::stod(fields[1]), 5 * std::stod(fields[2]));
    EXPECT_GT(std::stod(fields[2]), 5 * std::stod(fields[3]));
    EXPECT_EQ(quit_requested, 1);
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(count_loaded_sources(), 0);
}

// A file that cannot be loaded gets a line without figures, the others theirs, and the program
// still ends, with 1.
TEST_F(FileReportExample, AFileThatCannotBeLoadedEndsTheProgramWith1AfterTheTable)
{
    write_bytes(folder.path("damaged.vxm"), "not a measurement file\n");
    run_report({folder.path("damaged.vxm"), folder.path("noise floor.vxm")});

    const std::vector<std::string> lines = table_lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "damaged.vxm,,,,");
    EXPECT_EQ(lines[2].rfind("noise floor.vxm,,", 0), 0u) << lines[2];
    EXPECT_EQ(quit_requested, 1);
    EXPECT_EQ(exit_code, 1);
    EXPECT_EQ(count_loaded_sources(), 0);
}
