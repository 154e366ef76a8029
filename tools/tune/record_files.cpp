/*
 * Turns names from a command line into a list of record files and opens a record as a text stream,
 * decompressing .xz data as it is read. expandRecordPaths yields paths that openRecord accepts;
 * openRecord goes by the name's ending and returns a plain ifstream or an XzStream. The XzStream's
 * buffer pulls compressed bytes from the FILE and refills its output window when the reader runs
 * out. The cause of a failure travels through the caller's error string.
 */
#include "tools/tune/record_files.h"

#include <lzma.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <streambuf>

namespace {

// The size test comes first because the subtraction is unsigned: "a.xz" against ".tsv.xz" would
// wrap round.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Reads an .xz file through liblzma a buffer at a time.
class XzBuffer : public std::streambuf {
public:
    XzBuffer(std::FILE* file, std::string& error) : file_(file), error_(error) {
        // UINT64_MAX lifts the memory limit. LZMA_CONCATENATED reads .xz streams joined end to end
        // as one, and then reports the end only once it is given LZMA_FINISH.
        if (lzma_stream_decoder(&stream_, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK) fail("the decoder did not start");
    }
    // The buffer owns the FILE from construction on, so openRecord must not close it.
    ~XzBuffer() override {
        lzma_end(&stream_);
        std::fclose(file_);
    }
    XzBuffer(const XzBuffer&) = delete;
    XzBuffer& operator=(const XzBuffer&) = delete;

    bool failed() const { return failed_; }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (failed_ || ended_) return traits_type::eof();
        stream_.next_out = reinterpret_cast<uint8_t*>(out_);
        stream_.avail_out = sizeof out_;
        // A call may consume input, a header say, without giving output. The loop goes on until
        // there is a byte to hand over, since an empty window would read as the end.
        while (stream_.avail_out == sizeof out_ && !ended_ && !failed_) {
            lzma_action action = LZMA_RUN;
            if (stream_.avail_in == 0) {
                stream_.next_in = in_;
                stream_.avail_in = std::fread(in_, 1, sizeof in_, file_);
                if (stream_.avail_in == 0) {
                    if (std::ferror(file_)) return fail("the file cannot be read");
                    action = LZMA_FINISH;
                }
            }
            const lzma_ret ret = lzma_code(&stream_, action);
            if (ret == LZMA_STREAM_END) ended_ = true;
            else if (ret == LZMA_BUF_ERROR && action == LZMA_FINISH) return fail("the compressed data is cut off");
            else if (ret != LZMA_OK) return fail("the compressed data is corrupt");
        }
        const size_t got = sizeof out_ - stream_.avail_out;
        if (got == 0) return traits_type::eof();
        setg(out_, out_, out_ + got);
        return traits_type::to_int_type(*gptr());
    }

private:
    int_type fail(const char* why) {
        failed_ = true;
        error_ = why;
        return traits_type::eof();
    }

    std::FILE* file_;
    std::string& error_;
    lzma_stream stream_ = LZMA_STREAM_INIT;
    bool ended_ = false, failed_ = false;
    uint8_t in_[1 << 16];
    char out_[1 << 16];
};

// The stream that owns its buffer; a decoding failure sets its badbit when
// the reader next looks.
class XzStream : public std::istream {
public:
    // The base is built before buffer_ exists, so it starts with no buffer; rdbuf attaches it
    // afterwards and clears the error state the null one set.
    XzStream(std::FILE* file, std::string& error) : std::istream(nullptr), buffer_(file, error) { rdbuf(&buffer_); }

private:
    XzBuffer buffer_;
};

}  // namespace

std::vector<std::string> expandRecordPaths(const std::vector<std::string>& names, std::string& error) {
    namespace fs = std::filesystem;
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        std::error_code code;
        if (fs::is_directory(name, code)) {
            std::vector<std::string> inside;
            for (const fs::directory_entry& entry : fs::directory_iterator(name, code)) {
                const std::string path = entry.path().string();
                if (entry.is_regular_file() && (endsWith(path, ".tsv.xz") || endsWith(path, ".tsv")))
                    inside.push_back(path);
            }
            // Directory order is unspecified, so the sort makes runs repeatable. It covers one
            // folder; the arguments keep their own order.
            std::sort(inside.begin(), inside.end());
            paths.insert(paths.end(), inside.begin(), inside.end());
        } else if (fs::is_regular_file(name, code)) {
            paths.push_back(name);
        } else {
            error = name + " is neither a record nor a folder of records";
            return {};
        }
    }
    return paths;
}

std::unique_ptr<std::istream> openRecord(const std::string& path, std::string& error) {
    if (endsWith(path, ".xz")) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) {
            error = "cannot read " + path;
            return nullptr;
        }
        return std::make_unique<XzStream>(file, error);
    }
    auto file = std::make_unique<std::ifstream>(path);
    if (!*file) {
        error = "cannot read " + path;
        return nullptr;
    }
    return file;
}
