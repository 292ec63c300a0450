// The GUI file compiler: turns a text description of GUI objects into "QuilFile 2.0" files.
// Every object is made through its class record and handed one property stream that
// answers each property its describe asks for by name, so every registered class is
// known without a table of its own; the objects are then written as the loader reads them.
//
//   # a comment
//   vesk::quil::TransformNode "Sample/Screen" {       # class, then the object path
//       X = -400                                      # property = value, one a line
//       "Transformed node" = vesk::quil::PictureNode {
//           Picture = "panel.tga"                     # picture, font and sound names
//       }
//       Next node = @"Common/Back" vesk::quil::NameNode   # a reference by path
//       Data list = [ vesk::quil::Data { } null ]    # list items
//   }
//
// Values: numbers, true/false, "texts" (\n \r \t \" \\ escapes; UTF-8 for wide texts),
// enumeration names, null, objects (class, optional path in quotes, then { on the same
// line), and @"path" references to objects defined earlier, in compiled files below the
// menu folder, or (with a class after the path) to objects the program registers itself.
// A property given twice is read once per request (lists of repeated properties, such as
// tree items). A property not given keeps the class's default; one given that no describe
// asks for is an error.
//
//   std::vector<CompiledFile> files;
//   std::string errors;
//   bool ok = compileGuiSource(text, "Screen.guitext", menuFolder, files, errors);
//
// The root and every named object saved as a reference (name nodes, trees, functions)
// defined in the source become files of their own, named by their paths.
#pragma once

#include "foundation/Types.h"

#include <string>
#include <vector>

namespace kv::guic
{
struct CompiledFile
{
    std::string path; // below the menu folder, '/' separated
    std::vector<vesk::tyr3::u8> bytes;
};

// Compiles one source text. menuFolder is where references to other compiled files are
// looked up (empty: nowhere). Errors name the source and line; false when there is any.
bool compileGuiSource(const std::string& text, const std::string& sourceName, const std::string& menuFolder,
                      std::vector<CompiledFile>& files, std::string& errors);

// Reads the source file and writes its files below the menu folder.
bool compileGuiFile(const std::string& sourcePath, const std::string& menuFolder, std::string& errors);
} // namespace kv::guic
