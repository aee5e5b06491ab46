// Build-time generator: draws the nine window-icon faces (128 x 128 RGBA) and writes them
// both as a C++ table for the back end and as PNG files for the front end, so both match.
//   make_faces <output.cpp> <png folder>     write the table and the PNG files
//   make_faces --check <png folder>          exit 1 unless the folder holds the same PNGs
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int k_size = 128;
constexpr int k_samples = 4; // per axis, for anti-aliased edges

struct Rgb {
    double r, g, b;
};

using Inside = std::function<bool(double x, double y)>;

double dist_to_segment(double px, double py, double ax, double ay, double bx, double by) {
    double dx = bx - ax, dy = by - ay;
    double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

Inside segment(double ax, double ay, double bx, double by, double width) {
    return [=](double x, double y) { return dist_to_segment(x, y, ax, ay, bx, by) <= width / 2; };
}

Inside disc(double cx, double cy, double r) {
    return [=](double x, double y) { return std::hypot(x - cx, y - cy) <= r; };
}

// A ring between the angles `from` and `to` (degrees, clockwise from the right, y down).
Inside arc(double cx, double cy, double r, double width, double from, double to) {
    return [=](double x, double y) {
        double d = std::hypot(x - cx, y - cy);
        if (std::abs(d - r) > width / 2)
            return false;
        double a = std::atan2(y - cy, x - cx) * 180 / M_PI;
        for (double turn : {-360.0, 0.0, 360.0}) {
            if (a + turn >= from && a + turn <= to)
                return true;
        }
        return false;
    };
}

Inside heart(double cx, double cy, double scale) {
    return [=](double x, double y) {
        double u = (x - cx) / scale, v = -(y - cy) / scale;
        double a = u * u + v * v - 1;
        return a * a * a - u * u * v * v * v <= 0;
    };
}

// The shared outline: a rounded square, opaque inside, transparent in the corners.
bool in_outline(double x, double y) {
    constexpr double lo = 4, hi = 124, radius = 26;
    double cx = std::clamp(x, lo + radius, hi - radius);
    double cy = std::clamp(y, lo + radius, hi - radius);
    return std::hypot(x - cx, y - cy) <= radius;
}

struct Layer {
    Inside shape;
    Rgb color;
    double opacity;
};

std::vector<Layer> face_layers(const std::string &mood, Rgb c) {
    const Rgb blush{255, 120, 150};
    std::vector<Layer> layers;
    auto add = [&](Inside s, Rgb col = {-1, 0, 0}, double opacity = 1) {
        layers.push_back({std::move(s), col.r < 0 ? c : col, opacity});
    };
    bool eyes = mood == "happy" || mood == "cat";
    if (eyes) {
        for (double ex : {44.0, 84.0}) {
            add(segment(ex - 11, 58, ex, 46, 8));
            add(segment(ex, 46, ex + 11, 58, 8));
        }
    } else {
        add(segment(28, 40, 50, 57, 9));
        add(segment(50, 57, 28, 74, 9));
    }
    if (mood == "cat") {
        add(arc(58, 74, 6, 4, 0, 180));
        add(arc(70, 74, 6, 4, 0, 180));
    } else {
        add(segment(eyes ? 52 : 56, 78, eyes ? 76 : 78, 78, 8));
    }
    if (mood == "love")
        add(heart(96, 54, 12));
    else if (mood == "wink")
        add(disc(94, 58, 6));
    else if (mood == "wow")
        add(arc(94, 56, 9, 5, -180, 180));
    else if (mood == "confused") {
        add(arc(94, 44, 9, 5, -200, 90));
        add(segment(94, 53, 94, 62, 5));
        add(disc(94, 71, 3.5));
    } else if (mood == "sleepy") {
        add(segment(86, 60, 102, 60, 5));
        auto zed = [&](double x, double y, double s) {
            add(segment(x, y, x + s, y, 3));
            add(segment(x + s, y, x, y + s, 3));
            add(segment(x, y + s, x + s, y + s, 3));
        };
        zed(96, 30, 10);
        zed(110, 18, 7);
    } else if (mood == "error") {
        add(segment(86, 46, 102, 62, 6));
        add(segment(102, 46, 86, 62, 6));
    }
    add(disc(36, 96, 6), blush, 0.55);
    add(disc(92, 96, 6), blush, 0.55);
    return layers;
}

std::vector<std::uint8_t> draw_face(const std::string &mood, Rgb color) {
    const Rgb background{30, 31, 41};
    auto layers = face_layers(mood, color);
    std::vector<std::uint8_t> rgba(k_size * k_size * 4);
    for (int py = 0; py < k_size; ++py) {
        for (int px = 0; px < k_size; ++px) {
            double alpha = 0;
            Rgb sum{0, 0, 0};
            for (int sy = 0; sy < k_samples; ++sy) {
                for (int sx = 0; sx < k_samples; ++sx) {
                    double x = px + (sx + 0.5) / k_samples, y = py + (sy + 0.5) / k_samples;
                    if (in_outline(x, y))
                        alpha += 1;
                    Rgb p = background;
                    for (const auto &layer : layers) {
                        if (!layer.shape(x, y))
                            continue;
                        double o = layer.opacity;
                        p = {p.r * (1 - o) + layer.color.r * o, p.g * (1 - o) + layer.color.g * o,
                             p.b * (1 - o) + layer.color.b * o};
                    }
                    sum = {sum.r + p.r, sum.g + p.g, sum.b + p.b};
                }
            }
            double n = k_samples * k_samples;
            std::uint8_t *out = &rgba[(py * k_size + px) * 4];
            out[0] = std::uint8_t(std::lround(sum.r / n));
            out[1] = std::uint8_t(std::lround(sum.g / n));
            out[2] = std::uint8_t(std::lround(sum.b / n));
            out[3] = std::uint8_t(std::lround(alpha / n * 255));
        }
    }
    return rgba;
}

void put32(std::vector<std::uint8_t> &out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(std::uint8_t(v >> s));
}

void chunk(std::vector<std::uint8_t> &png, const char *type,
           const std::vector<std::uint8_t> &data) {
    put32(png, std::uint32_t(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    put32(png, std::uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

std::vector<std::uint8_t> encode_png(const std::vector<std::uint8_t> &rgba) {
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < k_size; ++y) {
        rows.push_back(0); // no filter
        rows.insert(rows.end(), rgba.begin() + y * k_size * 4, rgba.begin() + (y + 1) * k_size * 4);
    }
    uLongf packed_size = compressBound(uLong(rows.size()));
    std::vector<std::uint8_t> packed(packed_size);
    compress2(packed.data(), &packed_size, rows.data(), uLong(rows.size()), 9);
    packed.resize(packed_size);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put32(header, k_size);
    put32(header, k_size);
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    return png;
}

struct Mood {
    const char *name;
    Rgb color;
};

const std::array<Mood, 9> k_moods = {{
    {"love", {255, 110, 170}},
    {"happy", {255, 160, 60}},
    {"cat", {90, 210, 120}},
    {"wink", {250, 215, 70}},
    {"wow", {80, 160, 255}},
    {"idle", {236, 236, 242}},
    {"confused", {170, 110, 255}},
    {"sleepy", {190, 170, 240}},
    {"error", {255, 85, 85}},
}};

bool write_file(const std::string &path, const std::vector<std::uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

bool write_table(const std::string &path, const std::vector<std::vector<std::uint8_t>> &faces) {
    std::FILE *out = std::fopen(path.c_str(), "w");
    if (!out)
        return false;
    std::fputs("// Generated by make_faces. Do not edit.\n#include \"background/faces.h\"\n\n"
               "namespace vaxel {\nnamespace {\n",
               out);
    for (std::size_t m = 0; m < faces.size(); ++m) {
        std::fprintf(out, "const std::uint8_t k_%s[] = {", k_moods[m].name);
        for (std::size_t i = 0; i < faces[m].size(); ++i)
            std::fprintf(out, "%s%u", i == 0 ? "\n" : i % 32 == 0 ? ",\n" : ",", faces[m][i]);
        std::fputs("};\n", out);
    }
    std::fputs(
        "} // namespace\n\nstd::span<const std::uint8_t> face_rgba(std::string_view mood) {\n",
        out);
    for (const auto &mood : k_moods)
        std::fprintf(out, "    if (mood == \"%s\")\n        return k_%s;\n", mood.name, mood.name);
    std::fputs("    return {};\n}\n\n} // namespace vaxel\n", out);
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fputs("usage: make_faces <output.cpp> <png folder> | --check <png folder>\n", stderr);
        return 2;
    }
    bool check = std::string(argv[1]) == "--check";
    std::vector<std::vector<std::uint8_t>> faces;
    for (const auto &mood : k_moods) {
        faces.push_back(draw_face(mood.name, mood.color));
        std::string png_path = std::string(argv[2]) + "/" + mood.name + ".png";
        auto png = encode_png(faces.back());
        if (check) {
            std::ifstream in(png_path, std::ios::binary);
            std::vector<std::uint8_t> have{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
            if (have != png) {
                std::fprintf(stderr, "%s differs from the generated face\n", png_path.c_str());
                return 1;
            }
        } else if (!write_file(png_path, png)) {
            std::fprintf(stderr, "cannot write %s\n", png_path.c_str());
            return 1;
        }
    }
    if (!check && !write_table(argv[1], faces))
        return 1;
    return 0;
}
