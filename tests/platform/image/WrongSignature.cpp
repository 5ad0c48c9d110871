// An image that says it serves another signature than the one it is
// registered under.
extern "C" {
__attribute__((visibility("default"))) extern const char sorvane_add_on_signature[];
const char sorvane_add_on_signature[] = "application/x-vnd.Sorvane-SomeoneElse";
}
