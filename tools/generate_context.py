#!/usr/bin/env python3
"""Turns the application context's data files into C++ sources, so that the program reads no file.

  generate_context.py context --config F --capability F --own-manifest F --manifests-dir D
                      --shell-dir D --server-url URL --brotli TOOL --out-dir D --page-script F...
      writes generated_context_data.cpp (configuration, product information, permission manifests,
      the resolved command table, the default window icon, the page scripts, DEFAULT_SERVER_URL),
      generated_assets.cpp (make_asset_table with the start page) and index.html (the page as stored).

  generate_context.py assets --brotli TOOL --out F --function NAME KEY=FILE...
      writes an asset table of arbitrary files (used by the tests of the table itself).
"""
import argparse
import json
import os
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # the build runs this from the source tree: leave no cache there
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_codec import decode_png  # noqa: E402

SERVER_URL_TOKEN = "${DEFAULT_SERVER_URL}"
PAGE_FALLBACK_TOKEN = '"%DEFAULT_SERVER_URL%"'
OWN_MANIFEST = "__app-acl__"
MASK64 = (1 << 64) - 1
MASK32 = (1 << 32) - 1


class GenerateError(Exception):
    pass


# ---------------------------------------------------------------------------------------------------
# C++ text helpers


def cpp_string(text):
    """A C++ string literal of UTF-8 text; octal escapes for everything outside printable ASCII."""
    out = []
    for b in text.encode("utf-8"):
        c = chr(b)
        if c in '"\\':
            out.append("\\" + c)
        elif 0x20 <= b < 0x7F and c != "?":  # '?' escaped to rule out trigraph-like surprises
            out.append(c)
        else:
            out.append("\\%03o" % b)
    return '"' + "".join(out) + '"'


def cpp_bytes(data, indent="    "):
    lines = []
    for i in range(0, len(data), 20):
        lines.append(indent + ", ".join("0x%02x" % b for b in data[i:i + 20]) + ",")
    return "\n".join(lines)


def cpp_scope(values):
    """A permission's scope values as the text of a JSON array; "" when it carries none."""
    return cpp_string(json.dumps(values, separators=(",", ":"))) if values is not None else '""'


def cpp_string_array(name, items):
    if not items:
        return "constexpr std::span<const std::string_view> %s{};\n" % name
    body = "".join("    %s,\n" % cpp_string(item) for item in items)
    return "constexpr std::string_view %s[] = {\n%s};\n" % (name, body)


# ---------------------------------------------------------------------------------------------------
# Perfect-hash layout (hash-and-displace). Mirrors platform/src/assets/perfect_hash.cpp.


def _mix(h):
    h ^= h >> 30
    h = (h * 0xBF58476D1CE4E5B9) & MASK64
    h ^= h >> 27
    h = (h * 0x94D049BB133111EB) & MASK64
    h ^= h >> 31
    return h


def key_hash(key, seed):
    h = seed ^ 0xCBF29CE484222325
    for b in key.encode("utf-8"):
        h ^= b
        h = (h * 0x100000001B3) & MASK64
    a = _mix(h)
    b = _mix(a ^ 0x9E3779B97F4A7C15)
    return (a >> 32) & MASK32, a & MASK32, b & MASK32


def slot_of(hashes, d1, d2, n):
    _, f1, f2 = hashes
    return ((d2 + f1 * d1 + f2) & MASK64) % n


def layout_perfect_hash(keys, seed=0x56454C5641524F31):
    """(seed, displacement pairs, keys in slot order)."""
    n = len(keys)
    if n == 0:
        return seed, [], []
    if len(set(keys)) != n:
        raise GenerateError("repeated key in a perfect-hash table")
    for attempt in range(64):
        s = (seed + attempt) & MASK64
        buckets = [[] for _ in range(n)]
        hashes = {k: key_hash(k, s) for k in keys}
        for k in keys:
            buckets[hashes[k][0] % n].append(k)
        displacements = [(0, 0)] * n
        slots = [None] * n
        ok = True
        for b in sorted(range(n), key=lambda i: (-len(buckets[i]), i)):
            members = buckets[b]
            if not members:
                continue
            placed = False
            for d1 in range(n + 1):
                for d2 in range(n):
                    taken = [slot_of(hashes[k], d1, d2, n) for k in members]
                    if len(set(taken)) == len(taken) and all(slots[t] is None for t in taken):
                        for k, t in zip(members, taken):
                            slots[t] = k
                        displacements[b] = (d1, d2)
                        placed = True
                        break
                if placed:
                    break
            if not placed:
                ok = False
                break
        if ok:
            return s, displacements, slots
    raise GenerateError("no perfect-hash layout found")


def brotli(tool, data):
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "in"), os.path.join(tmp, "out")
        with open(src, "wb") as f:
            f.write(data)
        subprocess.run([tool, src, dst], check=True)
        with open(dst, "rb") as f:
            return f.read()


def asset_table_source(function, files, tool, namespace):
    """C++ defining `platform::AssetTable <namespace>::<function>()` over files {key: bytes}."""
    seed, displacements, slots = layout_perfect_hash(sorted(files))
    out = ["namespace %s {" % namespace, "namespace {", ""]
    for i, key in enumerate(slots):
        stored = brotli(tool, files[key])
        out.append("// %s: %d bytes, stored Brotli-compressed." % (key, len(files[key])))
        out.append("constexpr std::uint8_t kAsset%d[] = {\n%s\n};" % (i, cpp_bytes(stored)))
    if slots:
        out.append("constexpr platform::AssetEntry kFiles[] = {")
        out += ["    {%s, kAsset%d}," % (cpp_string(key), i) for i, key in enumerate(slots)]
        out.append("};")
        out.append("constexpr std::pair<std::uint32_t, std::uint32_t> kDisplacements[] = {")
        out += ["    {%d, %d}," % d for d in displacements]
        out.append("};")
        files_map = "platform::PerfectHashMap<platform::AssetEntry>{0x%016xULL, kDisplacements, kFiles}" % seed
    else:
        files_map = "platform::PerfectHashMap<platform::AssetEntry>{}"
    out += ["", "}  // namespace", "",
            "platform::AssetTable %s() {" % function,
            "  // No content-security policy is configured: both hash tables are empty.",
            "  return platform::AssetTable(%s, {}, platform::PerfectHashMap<platform::CspEntry>{});" % files_map,
            "}", "", "}  // namespace %s" % namespace, ""]
    header = ["// Generated by tools/generate_context.py. Do not edit.", "#include <cstdint>", "#include <utility>",
              "", "#include \"platform/assets.h\"", ""]
    return "\n".join(header + out)


# ---------------------------------------------------------------------------------------------------
# Permissions


def load_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def kebab(command):
    return command.replace("_", "-")


def load_manifest(path):
    """(key, manifest) where manifest = {"permissions": {id: rule}, "default": [..] or None}."""
    data = load_json(path)
    key = data["key"]
    permissions = {}
    for command in data.get("commands", []):
        for kind in ("allow", "deny"):
            identifier = "%s-%s" % (kind, kebab(command))
            permissions[identifier] = {"identifier": identifier,
                                       "allow": [command] if kind == "allow" else [],
                                       "deny": [command] if kind == "deny" else [],
                                       "allow_scope": None, "deny_scope": None}
    for rule in data.get("permissions", []):
        identifier = rule["identifier"]
        if identifier in permissions:
            raise GenerateError("%s: permission %s given twice" % (key, identifier))
        permissions[identifier] = {"identifier": identifier, "allow": rule.get("allow_commands", []),
                                   "deny": rule.get("deny_commands", []),
                                   "allow_scope": rule.get("allow_scope"), "deny_scope": rule.get("deny_scope")}
    default = data.get("default")
    for member in default or []:
        if ":" not in member and member not in permissions:
            raise GenerateError("%s: default set names unknown permission %s" % (key, member))
    return key, {"permissions": permissions, "default": default}


def command_name(manifest_key, command):
    if manifest_key == OWN_MANIFEST:
        return command
    module = manifest_key[len("core:"):] if manifest_key.startswith("core:") else manifest_key
    return "plugin:%s|%s" % (module, command)


def split_reference(reference):
    """'core:window:allow-close' -> ('core:window', 'allow-close'); a bare name is the program's own."""
    if ":" not in reference:
        return OWN_MANIFEST, reference
    key, _, name = reference.rpartition(":")
    return key, name


def expand(manifests, key, name, seen=None):
    """The (manifest key, permission identifier) pairs that a permission or a set stands for."""
    seen = set() if seen is None else seen
    if (key, name) in seen:
        raise GenerateError("permission set %s:%s refers to itself" % (key, name))
    seen = seen | {(key, name)}
    if key not in manifests:
        raise GenerateError("unknown permission manifest %s" % key)
    manifest = manifests[key]
    if name == "default":
        if manifest["default"] is None:
            raise GenerateError("%s has no default set" % key)
        result = []
        for member in manifest["default"]:
            if ":" in member:
                result += expand(manifests, *split_reference(member), seen)
            else:
                result += expand(manifests, key, member, seen)
        return result
    if name not in manifest["permissions"]:
        raise GenerateError("unknown permission %s:%s" % (key, name))
    return [(key, name)]


def by_bytes(names):
    return sorted(names, key=lambda s: s.encode("utf-8"))


def resolve_capability(capability, manifests):
    """(allowed command names, denied command names), each sorted by bytes."""
    allowed, denied = set(), set()
    for reference in capability["permissions"]:
        for key, identifier in expand(manifests, *split_reference(reference)):
            rule = manifests[key]["permissions"][identifier]
            if rule["allow_scope"] is not None or rule["deny_scope"] is not None:
                raise GenerateError("scoped permission %s:%s in a capability is not supported" % (key, identifier))
            allowed.update(command_name(key, c) for c in rule["allow"])
            denied.update(command_name(key, c) for c in rule["deny"])
    return by_bytes(allowed), by_bytes(denied)


# ---------------------------------------------------------------------------------------------------
# The default window icon


def first_ico_image(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 6:
        raise GenerateError("%s: not an ICO file" % path)
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    if reserved != 0 or kind != 1 or count == 0 or len(data) < 6 + 16 * count:
        raise GenerateError("%s: not an ICO file" % path)
    _, _, _, _, _, _, size, offset = struct.unpack("<BBBBHHII", data[6:22])
    try:
        return decode_png(data[offset:offset + size])
    except ValueError as e:
        raise GenerateError("%s: first image: %s" % (path, e))


# ---------------------------------------------------------------------------------------------------
# The context


def context_data_source(config, product, manifests, manifest_order, capability, allowed, denied, server_url, icon,
                        scripts):
    out = ["// Generated by tools/generate_context.py. Do not edit.",
           "#include \"context_data.h\"",
           "#include \"defaults.h\"",
           "",
           "namespace velvaro {",
           "",
           "extern const std::string_view DEFAULT_SERVER_URL;",
           "const std::string_view DEFAULT_SERVER_URL = %s;" % cpp_string(server_url),
           "",
           "}  // namespace velvaro",
           "",
           "namespace velvaro::context_data {",
           "namespace {",
           ""]
    out.append(cpp_string_array("kIcons", config["bundle"]["icons"]))
    for m, key in enumerate(manifest_order):
        manifest = manifests[key]
        rules = sorted(manifest["permissions"].values(), key=lambda r: r["identifier"].encode("utf-8"))
        for r, rule in enumerate(rules):
            out.append(cpp_string_array("kM%dR%dAllow" % (m, r), rule["allow"]))
            out.append(cpp_string_array("kM%dR%dDeny" % (m, r), rule["deny"]))
        out.append(cpp_string_array("kM%dDefault" % m, manifest["default"] or []))
        if rules:
            out.append("constexpr PermissionData kM%dRules[] = {" % m)
            for r, rule in enumerate(rules):
                out.append("    {%s, kM%dR%dAllow, kM%dR%dDeny, %s, %s}," % (
                    cpp_string(rule["identifier"]), m, r, m, r, cpp_scope(rule["allow_scope"]),
                    cpp_scope(rule["deny_scope"])))
            out.append("};")
        else:
            out.append("constexpr std::span<const PermissionData> kM%dRules{};" % m)
    out.append("constexpr ManifestData kManifests[] = {")
    for m, key in enumerate(manifest_order):
        has_default = "true" if manifests[key]["default"] is not None else "false"
        out.append("    {%s, %s, kM%dDefault, kM%dRules}," % (cpp_string(key), has_default, m, m))
    out.append("};")
    out.append(cpp_string_array("kAllowed", allowed))
    out.append(cpp_string_array("kDenied", denied))
    remote_urls = [u.replace(SERVER_URL_TOKEN, server_url) for u in capability.get("remote", {}).get("urls", [])]
    out.append(cpp_string_array("kRemoteUrls", remote_urls))
    out.append(cpp_string_array("kWindows", capability.get("windows", [])))
    out.append(cpp_string_array("kWebviews", capability.get("webviews", [])))
    width, height, rgba = icon
    out.append("// The first image of icons/icon.ico, decoded: %d x %d RGBA." % (width, height))
    out.append("constexpr std::uint8_t kIconRgba[] = {\n%s\n};" % cpp_bytes(rgba))
    names = []
    for i, (name, text) in enumerate(scripts):
        out.append("// %s" % name)
        out.append("constexpr char kScript%d[] = {\n%s\n};" % (i, cpp_bytes(text)))
        names.append("    std::string_view(kScript%d, sizeof kScript%d)," % (i, i))
    out.append("constexpr std::string_view kScripts[] = {\n%s\n};" % "\n".join(names))
    plugins = json.dumps(config["plugins"], separators=(",", ":"), ensure_ascii=False)
    out += ["",
            "}  // namespace",
            "",
            "const ConfigData config{",
            "    %s," % cpp_string(config["product_name"]),
            "    %s," % cpp_string(config["version"]),
            "    %s," % cpp_string(config["identifier"]),
            "    %s," % ("true" if config["app"].get("page_api_global") else "false"),
            "    %s," % cpp_string(config["build"]["frontend_dist"]),
            "    kIcons,",
            "    %s," % cpp_string(plugins),
            "};",
            "const ProductData product{%s, %s, %s};" % (
                cpp_string(product["authors"]), cpp_string(product["description"]), cpp_string(product["package_name"])),
            "const std::span<const ManifestData> manifests{kManifests};",
            "const CapabilityData capability{%s, %s, kRemoteUrls, kWindows, kWebviews, kAllowed, kDenied};" % (
                cpp_string(capability["identifier"]), "true" if capability.get("local") else "false"),
            "const IconData default_window_icon{%d, %d, kIconRgba};" % (width, height),
            "const std::span<const std::string_view> page_scripts{kScripts};",
            "",
            "}  // namespace velvaro::context_data",
            ""]
    return "\n".join(out)


def write(path, text):
    data = text.encode("utf-8") if isinstance(text, str) else text
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return  # unchanged: keep the timestamp, so nothing recompiles
    with open(path, "wb") as f:
        f.write(data)


def generate_context(args):
    config = load_json(args.config)
    capability = load_json(args.capability)
    own_key, own = load_manifest(args.own_manifest)
    if own_key != OWN_MANIFEST:
        raise GenerateError("the program's own manifest must have the key %s" % OWN_MANIFEST)
    manifests = {own_key: own}
    framework_order = []
    for name in sorted(os.listdir(args.manifests_dir)):
        if name.endswith(".json"):
            key, manifest = load_manifest(os.path.join(args.manifests_dir, name))
            if key in manifests:
                raise GenerateError("manifest %s given twice" % key)
            manifests[key] = manifest
            framework_order.append(key)
    framework_order = by_bytes(framework_order)
    allowed, denied = resolve_capability(capability, manifests)

    if "<" in args.server_url or '"' in args.server_url or "\\" in args.server_url:
        raise GenerateError("the server URL must not contain <, \" or \\")
    frontend = os.path.normpath(os.path.join(args.shell_dir, config["build"]["frontend_dist"]))
    with open(os.path.join(frontend, "index.html"), "rb") as f:
        page = f.read().decode("utf-8")
    if page.count(PAGE_FALLBACK_TOKEN) != 1:
        raise GenerateError("index.html must hold the fallback token %s exactly once" % PAGE_FALLBACK_TOKEN)
    page = page.replace(PAGE_FALLBACK_TOKEN, json.dumps(args.server_url)).encode("utf-8")

    ico = [p for p in config["bundle"]["icons"] if p.endswith(".ico")]
    if len(ico) != 1:
        raise GenerateError("the icon list must name one .ico file")
    icon = first_ico_image(os.path.join(args.shell_dir, ico[0]))

    scripts = []
    for path in args.page_script:
        with open(path, "rb") as f:
            scripts.append((os.path.basename(path), f.read()))

    os.makedirs(args.out_dir, exist_ok=True)
    write(os.path.join(args.out_dir, "index.html"), page)
    write(os.path.join(args.out_dir, "generated_assets.cpp"),
          asset_table_source("make_asset_table", {"/index.html": page}, args.brotli, "velvaro"))
    write(os.path.join(args.out_dir, "generated_context_data.cpp"),
          context_data_source(config, config["product"], manifests, [OWN_MANIFEST] + framework_order, capability,
                              allowed, denied, args.server_url, icon, scripts))


def generate_assets(args):
    files = {}
    for item in args.files:
        key, _, path = item.partition("=")
        with open(path, "rb") as f:
            files[key] = f.read()
    write(args.out, asset_table_source(args.function, files, args.brotli, args.namespace))


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="mode", required=True)
    ctx = sub.add_parser("context")
    for name in ("config", "capability", "own-manifest", "manifests-dir", "shell-dir", "server-url", "brotli",
                 "out-dir"):
        ctx.add_argument("--" + name, required=True)
    ctx.add_argument("--page-script", action="append", default=[])
    assets = sub.add_parser("assets")
    assets.add_argument("--brotli", required=True)
    assets.add_argument("--out", required=True)
    assets.add_argument("--function", required=True)
    assets.add_argument("--namespace", default="velvaro")
    assets.add_argument("files", nargs="*")
    args = parser.parse_args()
    try:
        generate_context(args) if args.mode == "context" else generate_assets(args)
    except (GenerateError, KeyError, OSError, ValueError) as e:
        print("generate_context.py: %s" % (e,), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
