// A replicant that needs nothing but a window: a view of the frame its
// archive gives, painted in one colour. The shelf tests fill shelves with it
// where the monitor, which holds its sensor, can come back only once. Its
// archive may carry a "payload" of bytes, which it archives twice, as a
// replicant whose state grows with every save.
#include <Archivable.h>
#include <Message.h>
#include <View.h>

#include <string>

class TPlainReplicant : public BView {
public:
    explicit TPlainReplicant(BMessage* archive) : BView(archive) {
        SetViewColor(rgb_color{40, 120, 200, 255});
        const void* data = nullptr;
        ssize_t size = 0;
        if (archive->FindData("payload", B_RAW_TYPE, &data, &size) == B_OK)
            fPayload.assign(static_cast<const char*>(data), size_t(size));
    }

    status_t Archive(BMessage* into, bool deep) const override {
        status_t status = BView::Archive(into, deep);
        const std::string grown = fPayload + fPayload;
        if (status == B_OK && !grown.empty())
            status = into->AddData("payload", B_RAW_TYPE, grown.data(), ssize_t(grown.size()));
        return status;
    }

    static BArchivable* Instantiate(BMessage* archive);

private:
    std::string fPayload;
};

// Out of line, so that the image defines it for hosts to find.
BArchivable* TPlainReplicant::Instantiate(BMessage* archive) {
    if (!validate_instantiation(archive, "TPlainReplicant"))
        return nullptr;
    return new TPlainReplicant(archive);
}
