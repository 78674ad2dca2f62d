// The command line's tokens: files, wildcards, the start-up script and its parameters, and the
// files of the last run taken from the settings.
#include "shell/command_line_dispatch.h"
#include "script/script_runtime.h"

#include "shell/plot_loading.h"
#include "settings/settings_store.h"
#include "shell/shell_flags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Dispatched {
    std::vector<std::string> files;
    std::string script;
    std::vector<std::string> parameters;
    std::string autorun_after;
};

Dispatched dispatch(const std::vector<std::string>& tokens, const std::string& autorun = "")
{
    Dispatched out;
    startup_script = autorun;   // start-up copies VARNEX_AUTORUN here first
    script_parameters.clear();
    std::string autorun_script = autorun;
    dispatch_command_line(tokens, autorun_script, [&](const std::string& name) { out.files.push_back(name); });
    out.script = startup_script;
    out.parameters = script_parameters;
    out.autorun_after = autorun_script;
    startup_script.clear();
    script_parameters.clear();
    return out;
}

using Strings = std::vector<std::string>;

TEST(CommandLine, FilesThenAScriptWhoseFollowersAreItsParameters)
{
    const Dispatched d = dispatch({"a.vxm", "/home/u/My Files/b.vxm", "test.js", "x", "y z"});
    EXPECT_EQ(d.files, (Strings{"a.vxm", "/home/u/My Files/b.vxm"})) << "a path with blanks stays one file";
    EXPECT_EQ(d.script, "test.js");
    EXPECT_EQ(d.parameters, (Strings{"x", "y z"}));
}

TEST(CommandLine, TokensAfterTheScriptAreParametersEvenWhenTheyNameFiles)
{
    const Dispatched d = dispatch({"TEST.JS", "a.vxm", "*.vxm"});
    EXPECT_EQ(d.script, "TEST.JS") << "the script suffix is found in any case";
    EXPECT_TRUE(d.files.empty());
    EXPECT_EQ(d.parameters, (Strings{"a.vxm", "*.vxm"}));
}

TEST(CommandLine, WildcardsAreLoadedAsTheyStandEvenWhenTheyNameScripts)
{
    const Dispatched d = dispatch({"/data/runs/*.vxm", "run?.vxm", "*.js", "/d/x.js*", "b.js"});
    EXPECT_EQ(d.files, (Strings{"/data/runs/*.vxm", "run?.vxm", "*.js", "/d/x.js*"}));
    EXPECT_EQ(d.script, "b.js");
}

// An empty argument is a parameter like any other; where a file is expected it names none, and
// what follows it still counts.
TEST(CommandLine, AnEmptyArgumentIsAParameterAndNoFile)
{
    const Dispatched d = dispatch({"", "a.vxm", "", "b.vxm", "params.js", "a", "", "c", ""});
    EXPECT_EQ(d.files, (Strings{"a.vxm", "b.vxm"}));
    EXPECT_EQ(d.script, "params.js");
    EXPECT_EQ(d.parameters, (Strings{"a", "", "c", ""}));
    EXPECT_EQ(dispatch({"", "x"}, "/s/auto.js").parameters, (Strings{"", "x"}));
}

TEST(CommandLine, WithAnAutorunScriptEveryTokenIsAParameter)
{
    const Dispatched d = dispatch({"a.vxm", "other.js"}, "/s/auto.js");
    EXPECT_EQ(d.script, "/s/auto.js");
    EXPECT_TRUE(d.files.empty());
    EXPECT_EQ(d.parameters, (Strings{"a.vxm", "other.js"}));
}

TEST(CommandLine, AScriptOnTheCommandLineReplacesTheAutorunScript)
{
    std::string autorun = "/s/auto.js";
    startup_script.clear();
    dispatch_command_line({"run.js"}, autorun, [](const std::string&) {});
    EXPECT_EQ(startup_script, "run.js");
    EXPECT_TRUE(autorun.empty());
    startup_script.clear();
}

TEST(CommandLine, FilesOfTheLastRunKeepLongPathsWholeAndInOrder)
{
    const std::string long_path = "/" + std::string(300, 'd') + "/" + std::string(200, 'f') + ".vxm";
    const std::string longer_path = "/" + std::string(3000, 'e') + ".vxm";
    for (const std::string& path : {std::string("/m/a b.vxm"), long_path, std::string(), longer_path})
        app_settings.put("VXM_source", path.c_str());
    app_settings.put("vxm_SOURCE", "/m/edited.vxm");   // names are read without regard to case
    EXPECT_EQ(saved_plot_paths(), (Strings{"/m/a b.vxm", long_path, longer_path, "/m/edited.vxm"}));
    for (KVAL* entry = app_settings.first(); entry != nullptr;) {
        KVAL* next = app_settings.next(entry);
        if (names_equal(entry->name, "VXM_source"))
            app_settings.remove(entry);
        entry = next;
    }
}

}  // namespace
