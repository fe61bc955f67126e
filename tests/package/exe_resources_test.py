#!/usr/bin/python3
"""Reads a built Trellisk.exe back and checks what Windows shows of it.

    exe_resources_test.py EXE VERSION

Checks the icon (the first icon group holds 16, 32, 48 and 256 px images,
each present as the size it claims), the version resource (the strings of
Explorer's Properties > Details and the numeric version), the embedded
application manifest and the absence of a link time stamp. Prints each fault and exits with status 1 when there is
any. Needs Debian's python3-pefile, hence /usr/bin/python3.
"""

import struct
import sys
import xml.etree.ElementTree as ElementTree

import pefile

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
WINDOWS_SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
RT_MANIFEST = pefile.RESOURCE_TYPE["RT_MANIFEST"]
RT_ICON = pefile.RESOURCE_TYPE["RT_ICON"]
RT_GROUP_ICON = pefile.RESOURCE_TYPE["RT_GROUP_ICON"]
CREATEPROCESS_MANIFEST_RESOURCE_ID = 1
ICON_SIZES = [16, 32, 48, 256]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def version_strings(pe):
    """The StringFileInfo values as one dict of text to text."""
    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            if entry.Key == b"StringFileInfo":
                for table in entry.StringTable:
                    for key, value in table.entries.items():
                        strings[key.decode()] = value.decode()
    return strings


def resources(pe, type_id):
    """Every resource of one type as (id, bytes), in the exe's order."""
    found = []
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id != type_id:
            continue
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                found.append((name.id, pe.get_data(data.OffsetToData, data.Size)))
    return found


def icon_image_size(image):
    """The (width, height) an icon image declares: a PNG's IHDR, or a DIB's
    BITMAPINFOHEADER, whose height counts the AND mask too."""
    if image.startswith(PNG_SIGNATURE):
        return struct.unpack_from(">II", image, 16)
    if len(image) >= 40 and struct.unpack_from("<I", image)[0] == 40:
        width, height = struct.unpack_from("<ii", image, 4)
        return width, height // 2
    return None


def check_version(pe, version, faults):
    expected = {
        "FileDescription": "Trellisk CSV export converter",
        "FileVersion": version,
        "InternalName": "Trellisk",
        "OriginalFilename": "Trellisk.exe",
        "ProductName": "Trellisk",
        "ProductVersion": version,
    }
    strings = version_strings(pe)
    for key, value in expected.items():
        if strings.get(key) != value:
            faults.append(f"version string {key}: {strings.get(key)!r}, expected {value!r}")

    # The numbers of "1.1.0" or of "1.1.0-dev+abc1234": what precedes a "-"
    # or a "+".
    release = version.split("-")[0].split("+")[0]
    numbers = [int(part) for part in release.split(".")] + [0]
    ms = numbers[0] << 16 | numbers[1]
    ls = numbers[2] << 16 | numbers[3]
    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    if fixed is None:
        faults.append("no VS_FIXEDFILEINFO")
        return
    for field in ("FileVersion", "ProductVersion"):
        got = (getattr(fixed, field + "MS"), getattr(fixed, field + "LS"))
        if got != (ms, ls):
            faults.append(f"numeric {field}: {got}, expected {(ms, ls)}")


def check_icon(pe, faults):
    groups = resources(pe, RT_GROUP_ICON)
    if not groups:
        faults.append("no RT_GROUP_ICON: Explorer shows the generic program icon")
        return
    # Explorer shows the first group.
    group = groups[0][1]
    reserved, kind, count = struct.unpack_from("<HHH", group)
    if (reserved, kind) != (0, 1) or len(group) != 6 + 14 * count:
        faults.append(f"icon group header: {(reserved, kind, count)} in {len(group)} bytes")
        return
    icons = dict(resources(pe, RT_ICON))
    sizes = []
    for i in range(count):
        width, height, _, _, _, bits, length, icon_id = struct.unpack_from(
            "<BBBBHHIH", group, 6 + 14 * i)
        size = width or 256
        sizes.append(size)
        if (height or 256) != size or bits != 32:
            faults.append(f"icon {icon_id}: {width}x{height} at {bits} bits, expected square, 32")
        image = icons.get(icon_id)
        if image is None:
            faults.append(f"icon group names RT_ICON {icon_id}, which is missing")
        elif len(image) != length:
            faults.append(f"RT_ICON {icon_id}: {len(image)} bytes, the group says {length}")
        elif icon_image_size(image) != (size, size):
            faults.append(f"RT_ICON {icon_id}: image of {icon_image_size(image)}, expected {size}")
    if sorted(sizes) != ICON_SIZES:
        faults.append(f"icon sizes: {sizes}, expected {ICON_SIZES}")


def check_manifest(pe, faults):
    found = resources(pe, RT_MANIFEST)
    if [id for id, _ in found] != [CREATEPROCESS_MANIFEST_RESOURCE_ID]:
        faults.append(f"manifest resources: ids {[id for id, _ in found]}, expected exactly [1]")
        if not found:
            return
    root = ElementTree.fromstring(found[0][1])

    levels = [
        (e.get("level"), e.get("uiAccess"))
        for e in root.iter(ASM_V3 + "requestedExecutionLevel")
    ]
    if levels != [("asInvoker", "false")]:
        faults.append(f"requestedExecutionLevel: {levels}, expected asInvoker without uiAccess")

    systems = [e.get("Id") for e in root.iter(COMPATIBILITY + "supportedOS")]
    if WINDOWS_10_AND_11 not in systems:
        faults.append(f"supportedOS: {systems}, lacks Windows 10/11 {WINDOWS_10_AND_11}")

    long_paths = [
        (e.text or "").strip() for e in root.iter(WINDOWS_SETTINGS_2016 + "longPathAware")
    ]
    if long_paths != ["true"]:
        faults.append(f"longPathAware: {long_paths}, expected ['true']")

    if root.tag != ASM_V1 + "assembly" or root.get("manifestVersion") != "1.0":
        faults.append(f"manifest root: {root.tag} {root.attrib}")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: exe_resources_test.py EXE VERSION")
    path, version = sys.argv[1], sys.argv[2]
    pe = pefile.PE(path)
    faults = []
    check_icon(pe, faults)
    check_version(pe, version, faults)
    check_manifest(pe, faults)
    # A link time would make two builds of one commit differ.
    if pe.FILE_HEADER.TimeDateStamp != 0:
        faults.append(f"PE time stamp {pe.FILE_HEADER.TimeDateStamp}, expected 0")
    for fault in faults:
        print(f"{path}: {fault}")
    if faults:
        sys.exit(1)
    print(f"{path}: icon, version {version}, manifest and time stamp as expected")


if __name__ == "__main__":
    main()
