/*
 * Turns objects into messages and back by class name. Archive() records the name of the object's
 * dynamic type, and instantiate_object() checks that name, builds from it the mangled symbol of
 * the class's static Instantiate(), finds that symbol and calls it with the message. The symbol
 * comes from the loaded images, or from an add-on when the archive names one. Failures inside come
 * back as a status, which instantiate_object() puts in errno while returning NULL.
 */
#include <Archivable.h>

#include <Message.h>

#include "image/Images.h"
#include "remote/ViewMachine.h"

#include <cxxabi.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <typeinfo>

namespace {

constexpr const char* kClassField = "class";
constexpr const char* kAddOnField = "add_on";
constexpr size_t kMaxClassNameLength = 255;

struct FreeDeleter {
    void operator()(char* text) const { std::free(text); }
};

bool IsIdentifier(std::string_view name) {
    // A leading digit would run into the length that InstantiateSymbol() writes before each part.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letter && !(c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

// A class name an archive may ask for: identifiers joined by "::". Anything
// else (templates, operators, spaces) cannot become a symbol name we build.
bool IsClassName(std::string_view name) {
    if (name.size() > kMaxClassNameLength)
        return false;
    for (;;) {
        // Without a separator, npos makes substr() take the whole rest. "A::" leaves an empty last
        // part and a single colon stays inside its part, so both are refused.
        size_t separator = name.find("::");
        if (!IsIdentifier(name.substr(0, separator)))
            return false;
        if (separator == std::string_view::npos)
            return true;
        name.remove_prefix(separator + 2);
    }
}

// The mangled name of `static BArchivable* Class::Instantiate(BMessage*)`:
// a nested name of each part's length and text, then the member and its one
// parameter, a pointer to BMessage.
std::string InstantiateSymbol(std::string_view className) {
    // "A::Foo" gives "_ZN1A3Foo11InstantiateEP8BMessage"; 11 and 8 are the lengths of
    // "Instantiate" and "BMessage".
    std::string symbol = "_ZN";
    for (;;) {
        size_t separator = className.find("::");
        std::string_view part = className.substr(0, separator);
        symbol += std::to_string(part.size());
        symbol += part;
        if (separator == std::string_view::npos)
            break;
        className.remove_prefix(separator + 2);
    }
    return symbol + "11InstantiateEP8BMessage";
}

status_t FindInstantiate(BMessage* from, const std::string& symbol, image_id* image,
                         instantiation_func* function) {
    void* location = nullptr;
    type_code type = 0;
    // Only a missing field leads to the loaded images, and *image then keeps the caller's value. A
    // field that is present but not a string is an error.
    if (from->GetInfo(kAddOnField, &type) != B_OK) {
        status_t status = BPrivate::FindLoadedSymbol(symbol.c_str(), B_SYMBOL_TYPE_TEXT, &location);
        *function = reinterpret_cast<instantiation_func>(location);
        return status;
    }
    // The image comes from the registry by signature only: the archive names
    // what it needs, never where to load it from.
    const char* signature = nullptr;
    if (from->FindString(kAddOnField, &signature) != B_OK)
        return B_BAD_VALUE;
    *image = load_registered_add_on(signature);
    if (*image < 0)
        return *image;
    status_t status = get_image_symbol(*image, symbol.c_str(), B_SYMBOL_TYPE_TEXT, &location);
    *function = reinterpret_cast<instantiation_func>(location);
    return status;
}

status_t Instantiate(BMessage* from, image_id* id, BArchivable** object) {
    const char* className = nullptr;
    if (from == nullptr || from->FindString(kClassField, &className) != B_OK ||
        !IsClassName(className))
        return B_BAD_VALUE;
    // Negative means that no add-on was loaded here, so there is nothing to unload or report.
    image_id image = B_ERROR;
    instantiation_func function = nullptr;
    status_t status = FindInstantiate(from, InstantiateSymbol(className), &image, &function);
    if (status == B_OK) {
        *object = function(from);
        // A class refuses an archive by returning NULL, as one does when validate_instantiation()
        // fails.
        if (*object == nullptr)
            status = B_ERROR;
    }
    // The add-on stays loaded only if it produced an object, whose code lives in it.
    if (status != B_OK && image >= 0) {
        unload_add_on(image);
        image = B_ERROR;
    }
    if (id != nullptr && image >= 0)
        *id = image;
    return status;
}

} // namespace

BArchivable::BArchivable() = default;

BArchivable::BArchivable(BMessage*) {}

BArchivable::~BArchivable() = default;

status_t BArchivable::Archive(BMessage* into, bool) const {
    if (into == nullptr)
        return B_BAD_VALUE;
    // Since the class is polymorphic, typeid gives the most derived type, so a subclass need not
    // write its own name.
    const char* mangled = typeid(*this).name();
    int status = 0;
    // __cxa_demangle() allocates its result with malloc(), hence the deleter that calls free().
    std::unique_ptr<char, FreeDeleter> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status));
    return into->AddString(kClassField, status == 0 ? demangled.get() : mangled);
}

BArchivable* BArchivable::Instantiate(BMessage*) {
    return nullptr;
}

bool validate_instantiation(BMessage* from, const char* className) {
    const char* archived = nullptr;
    return from != nullptr && className != nullptr &&
           from->FindString(kClassField, &archived) == B_OK &&
           std::strcmp(archived, className) == 0;
}

BArchivable* instantiate_object(BMessage* from, image_id* id) {
    BArchivable* object = nullptr;
    // Stays B_ERROR on success too when the class came from an image already loaded.
    if (id != nullptr)
        *id = B_ERROR;
    status_t status;
    try {
        // What the archive's constructor marks as the machine it serves
        // lasts as long as the construction.
        const BPrivate::MachineScope scope(nullptr);
        status = Instantiate(from, id, &object);
    } catch (const std::bad_alloc&) {
        status = B_NO_MEMORY;
    }
    if (status != B_OK)
        errno = status;
    return object;
}

BArchivable* instantiate_object(BMessage* from) {
    return instantiate_object(from, nullptr);
}
