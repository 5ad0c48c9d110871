// What the view's add-on image exports: of the system's own symbols, exactly
// the monitor view's members a host needs, and nothing of the classes inside
// it or of Archive.
#include <image.h>

#include <cxxabi.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

// Runs a program with these arguments and gives what it wrote to standard
// output, or an empty string with a failure when it did not exit with 0.
std::string Output(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t length; spawned == 0 && (length = read(pipeEnds[0], buffer, sizeof(buffer))) > 0;)
        text.append(buffer, size_t(length));
    close(pipeEnds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << arguments[0] << " failed";
        return {};
    }
    return text;
}

// The names of the lines nm prints: "address type name".
std::vector<std::string> SymbolNames(const std::string& listing) {
    std::vector<std::string> names;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const size_t typeEnd = line.find(' ', line.find(' ') + 1);
        if (typeEnd != std::string::npos)
            names.push_back(line.substr(typeEnd + 1));
    }
    return names;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Symbols in the image that are not the system's own: entities of the
// standard library (templates instantiated in the image keep the library's
// default visibility), the type information the sanitizers emit for function
// types, the markers the linker defines, and the signature the image carries
// for the registry.
bool IsSystemSymbol(std::string_view mangled) {
    for (std::string_view marker : {"_edata", "_end", "__bss_start", "_init", "_fini"}) {
        if (mangled == marker)
            return false;
    }
    if (mangled == B_ADD_ON_SIGNATURE_SYMBOL)
        return false;
    for (std::string_view prefix : {"_ZTIF", "_ZTSF"}) {
        if (StartsWith(mangled, prefix))
            return false;
    }
    // The entity's name, after the marks of a special name (_ZTV, _ZTI, _ZTS),
    // a nested name (N) and a const member (K).
    std::string_view entity = mangled.substr(std::min<size_t>(2, mangled.size()));
    if (StartsWith(entity, "TV") || StartsWith(entity, "TI") || StartsWith(entity, "TS"))
        entity.remove_prefix(2);
    if (StartsWith(entity, "N"))
        entity.remove_prefix(1);
    if (StartsWith(entity, "K"))
        entity.remove_prefix(1);
    return !(StartsWith(entity, "St") || StartsWith(entity, "9__gnu_cxx"));
}

std::string Demangled(const std::string& mangled) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> text(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
    return status == 0 ? std::string(text.get()) : mangled;
}

const std::set<std::string> kExported = {
    "vtable for TVaxenView",
    "typeinfo for TVaxenView",
    "typeinfo name for TVaxenView",
    "TVaxenView::TVaxenView(BRect)",
    "TVaxenView::TVaxenView(BMessage*)",
    "TVaxenView::~TVaxenView()",
    "TVaxenView::Instantiate(BMessage*)",
    "TVaxenView::AttachedToWindow()",
    "TVaxenView::Draw(BRect)",
    "TVaxenView::Pulse()",
    "TVaxenView::MessageReceived(BMessage*)",
    "TVaxenView::do_init()",
    "TVaxenView::DrawTemps()",
    "TVaxenView::DrawFans()",
    "TVaxenView::DrawVolts()",
};

TEST(ViewImageSymbols, OfTheSystemsOwnSymbolsTheImageDefinesExactlyTheMonitorViewsList) {
    std::set<std::string> system;
    for (const std::string& mangled :
         SymbolNames(Output({NM_PROGRAM, "-D", "--defined-only", VIEW_IMAGE}))) {
        if (IsSystemSymbol(mangled))
            system.insert(Demangled(mangled));
    }
    EXPECT_EQ(system, kExported);
}

TEST(ViewImageSymbols, NmShowsNoOtherClassNoArchiveAndNoGlobalText) {
    const std::vector<std::string> shown =
        SymbolNames(Output({NM_PROGRAM, "-D", "--defined-only", "-C", VIEW_IMAGE}));
    ASSERT_FALSE(shown.empty());
    for (const char* wanted : {"vtable for TVaxenView", "TVaxenView::Instantiate(BMessage*)",
                               "TVaxenView::~TVaxenView()", "sorvane_add_on_signature"}) {
        SCOPED_TRACE(wanted);
        EXPECT_NE(std::find(shown.begin(), shown.end(), wanted), shown.end());
    }
    for (const std::string& name : shown) {
        SCOPED_TRACE(name);
        for (const char* absent :
             {"TProgressBar", "Mlm78", "TVaxenWindow", "Archive", "AppSig", "AboutSorvane"})
            EXPECT_EQ(name.find(absent), std::string::npos) << absent;
    }
}

TEST(ViewImageSymbols, AHostFindsInstantiateBySymbolButNotArchiveOrTheBarsCode) {
    const image_id image = load_registered_add_on("application/x-vnd.Dravik-Sorvane");
    ASSERT_GT(image, 0);
    void* location = nullptr;
    EXPECT_EQ(get_image_symbol(image, "_ZN10TVaxenView11InstantiateEP8BMessage", B_SYMBOL_TYPE_TEXT,
                               &location),
              B_OK);
    EXPECT_NE(location, nullptr);
    struct Case {
        const char* symbol;
        const char* what;
    };
    for (const Case c : {
             Case{"_ZNK10TVaxenView7ArchiveEP8BMessageb", "Archive"},
             Case{"_ZN12TProgressBar6UpdateEld", "TProgressBar::Update"},
             Case{"_ZN5Mlm786UpdateEv", "Mlm78::Update"},
             Case{"AppSig", "the signature text"},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(get_image_symbol(image, c.symbol, B_SYMBOL_TYPE_ANY, &location),
                  B_ENTRY_NOT_FOUND);
    }
    EXPECT_EQ(unload_add_on(image), B_OK);
}

} // namespace
