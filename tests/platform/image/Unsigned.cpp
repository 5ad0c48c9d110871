// An image that defines no signature of its own. It links the test add-on,
// so a lookup that also searched the libraries an image uses would find that
// one's signature and its class.
extern "C" int sorvane_unsigned_image() {
    return 1;
}
