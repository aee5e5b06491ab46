// Build-time generator: rasterises the nine faces described in the front end's tty-faces.json
// into the 128 x 128 RGBA window icons of the back end, so the window shows the page's faces.
//   make_faces <tty-faces.json> <output.cpp> [png folder]
// The optional folder receives the icons as PNG files, for looking at them.
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

constexpr int k_size = 128;
constexpr int k_samples = 4; // per axis, for anti-aliased edges

struct Rgb {
    double r, g, b;
};

Rgb parse_color(const std::string &hex) {
    auto byte = [&](int at) { return double(std::stoi(hex.substr(at, 2), nullptr, 16)); };
    return {byte(1), byte(3), byte(5)};
}

using Inside = std::function<bool(double x, double y)>;

double dist_to_segment(double px, double py, double ax, double ay, double bx, double by) {
    double dx = bx - ax, dy = by - ay;
    double len = dx * dx + dy * dy;
    double t = len == 0 ? 0 : std::clamp(((px - ax) * dx + (py - ay) * dy) / len, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

double deg_to_rad(double deg) {
    return deg * M_PI / 180;
}

// A round-capped, round-joined stroke along the points.
Inside polyline(std::vector<std::pair<double, double>> p, double width) {
    return [=](double x, double y) {
        for (std::size_t i = 0; i + 1 < p.size(); ++i) {
            if (dist_to_segment(x, y, p[i].first, p[i].second, p[i + 1].first, p[i + 1].second) <=
                width / 2)
                return true;
        }
        return false;
    };
}

// Even-odd fill, as the page's polygon.
Inside polygon(std::vector<std::pair<double, double>> p) {
    return [=](double x, double y) {
        bool in = false;
        for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
            auto [xi, yi] = p[i];
            auto [xj, yj] = p[j];
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                in = !in;
        }
        return in;
    };
}

// A round-capped arc, clockwise (y down) from `from` to `to` degrees, 0 pointing right.
Inside arc(double cx, double cy, double r, double width, double from, double to) {
    return [=](double x, double y) {
        for (double deg : {from, to}) {
            double ex = cx + r * std::cos(deg_to_rad(deg)), ey = cy + r * std::sin(deg_to_rad(deg));
            if (std::hypot(x - ex, y - ey) <= width / 2)
                return true;
        }
        if (std::abs(std::hypot(x - cx, y - cy) - r) > width / 2)
            return false;
        double a = std::atan2(y - cy, x - cx) * 180 / M_PI;
        for (double turn = -720; turn <= 720; turn += 360) {
            if (a + turn >= from && a + turn <= to)
                return true;
        }
        return false;
    };
}

Inside rounded_rect(double x0, double y0, double w, double h, double radius) {
    return [=](double x, double y) {
        double cx = std::clamp(x, x0 + radius, x0 + w - radius);
        double cy = std::clamp(y, y0 + radius, y0 + h - radius);
        return x >= x0 && x <= x0 + w && y >= y0 && y <= y0 + h &&
               std::hypot(x - cx, y - cy) <= radius;
    };
}

std::vector<std::pair<double, double>> points_of(const json &list) {
    std::vector<std::pair<double, double>> out;
    for (const auto &p : list)
        out.emplace_back(p[0].get<double>(), p[1].get<double>());
    return out;
}

Inside shape_of(const json &s) {
    std::string type = s["type"];
    if (type == "line")
        return polyline(points_of(s["points"]), s["width"]);
    if (type == "poly")
        return polygon(points_of(s["points"]));
    double cx = s["at"][0], cy = s["at"][1];
    if (type == "dot") {
        double r = s["r"];
        return [=](double x, double y) { return std::hypot(x - cx, y - cy) <= r; };
    }
    if (type == "ring") {
        double r = s["r"], w = s["width"];
        return
            [=](double x, double y) { return std::abs(std::hypot(x - cx, y - cy) - r) <= w / 2; };
    }
    if (type == "arc")
        return arc(cx, cy, s["r"], s["width"], s["from"], s["to"]);
    if (type == "rect")
        return rounded_rect(cx, cy, s["size"][0], s["size"][1], s.value("r", 0.0));
    throw std::runtime_error("unknown shape type " + type);
}

struct Layer {
    Inside inside;
    Rgb color;
    double opacity;
};

// The still face: every shape at its resting place and opacity.
std::vector<Layer> layers_of(const json &doc, const json &mood) {
    std::vector<Layer> layers;
    Rgb accent = parse_color(mood["accent"]);
    for (json entry : mood["shapes"]) {
        if (entry.is_string())
            entry = json{{"use", entry}};
        json shape =
            entry.contains("use") ? doc["common"][entry["use"].get<std::string>()] : json{};
        shape.update(entry);
        bool cheek = shape.value("color", "") == "cheek";
        Rgb color = cheek                     ? parse_color(doc["cheek"]["color"])
                    : shape.contains("color") ? parse_color(shape["color"])
                                              : accent;
        double opacity =
            shape.value("opacity", cheek ? doc["cheek"]["opacity"].get<double>() : 1.0);
        if (opacity > 0)
            layers.push_back({shape_of(shape), color, opacity});
    }
    return layers;
}

Rgb blend(Rgb under, Rgb over, double o) {
    return {under.r * (1 - o) + over.r * o, under.g * (1 - o) + over.g * o,
            under.b * (1 - o) + over.b * o};
}

std::vector<std::uint8_t> draw_face(const json &doc, const json &mood) {
    const json &tile = doc["tile"];
    double scale = doc["viewBox"].get<double>() / k_size;
    double half = tile["outlineWidth"].get<double>() / 2;
    double x0 = tile["x"], y0 = tile["y"], side = tile["size"], radius = tile["radius"];
    // The outline straddles the tile's edge, so the opaque area reaches its outer half.
    Inside outer =
        rounded_rect(x0 - half, y0 - half, side + 2 * half, side + 2 * half, radius + half);
    Inside inner =
        rounded_rect(x0 + half, y0 + half, side - 2 * half, side - 2 * half, radius - half);
    Rgb fill = parse_color(tile["fill"]), outline = parse_color(tile["outline"]);
    double outline_opacity = tile["outlineOpacity"];
    auto layers = layers_of(doc, mood);

    std::vector<std::uint8_t> rgba(k_size * k_size * 4);
    for (int py = 0; py < k_size; ++py) {
        for (int px = 0; px < k_size; ++px) {
            double alpha = 0;
            Rgb sum{0, 0, 0};
            for (int sy = 0; sy < k_samples; ++sy) {
                for (int sx = 0; sx < k_samples; ++sx) {
                    double x = (px + (sx + 0.5) / k_samples) * scale;
                    double y = (py + (sy + 0.5) / k_samples) * scale;
                    if (!outer(x, y))
                        continue;
                    alpha += 1;
                    Rgb p = inner(x, y) ? fill : blend(fill, outline, outline_opacity);
                    for (const auto &layer : layers) {
                        if (layer.inside(x, y))
                            p = blend(p, layer.color, layer.opacity);
                    }
                    sum = {sum.r + p.r, sum.g + p.g, sum.b + p.b};
                }
            }
            std::uint8_t *out = &rgba[(py * k_size + px) * 4];
            // Colour is averaged over the covered samples only; alpha carries the coverage.
            double n = alpha == 0 ? 1 : alpha;
            out[0] = std::uint8_t(std::lround(sum.r / n));
            out[1] = std::uint8_t(std::lround(sum.g / n));
            out[2] = std::uint8_t(std::lround(sum.b / n));
            out[3] = std::uint8_t(std::lround(alpha / (k_samples * k_samples) * 255));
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

bool write_file(const std::string &path, const std::vector<std::uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

bool write_table(const std::string &path, const std::vector<std::string> &names,
                 const std::vector<std::vector<std::uint8_t>> &faces) {
    std::FILE *out = std::fopen(path.c_str(), "w");
    if (!out)
        return false;
    std::fputs("// Generated by make_faces. Do not edit.\n#include \"background/faces.h\"\n\n"
               "namespace vaxel {\nnamespace {\n",
               out);
    for (std::size_t m = 0; m < faces.size(); ++m) {
        std::fprintf(out, "const std::uint8_t k_%s[] = {", names[m].c_str());
        for (std::size_t i = 0; i < faces[m].size(); ++i)
            std::fprintf(out, "%s%u", i == 0 ? "\n" : i % 32 == 0 ? ",\n" : ",", faces[m][i]);
        std::fputs("};\n", out);
    }
    std::fputs(
        "} // namespace\n\nstd::span<const std::uint8_t> face_rgba(std::string_view mood) {\n",
        out);
    for (const auto &name : names)
        std::fprintf(out, "    if (mood == \"%s\")\n        return k_%s;\n", name.c_str(),
                     name.c_str());
    std::fputs("    return {};\n}\n\n} // namespace vaxel\n", out);
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3 && argc != 4) {
        std::fputs("usage: make_faces <tty-faces.json> <output.cpp> [png folder]\n", stderr);
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        json doc = json::parse(in);
        std::vector<std::string> names;
        std::vector<std::vector<std::uint8_t>> faces;
        for (const auto &mood : doc["moods"]) {
            names.push_back(mood["name"]);
            faces.push_back(draw_face(doc, mood));
            if (argc == 4 && !write_file(std::string(argv[3]) + "/" + names.back() + ".png",
                                         encode_png(faces.back()))) {
                std::fprintf(stderr, "cannot write the PNG of %s\n", names.back().c_str());
                return 1;
            }
        }
        if (!write_table(argv[2], names, faces)) {
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_faces: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
