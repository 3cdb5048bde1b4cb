#pragma once

#include <cstddef>
#include <string>

namespace vf::cli {

// How the commands use memory: how much heap to prepare before the large
// stages, how much address space the relationship bodies get, whether free
// heap pages go back to the system between stages and whether the final trees
// may be left to the end of the process. The program's main sets it once;
// only the command layer reads it, and the libraries make no heap calls of
// their own. The default frees as usual and prepares nothing: what a process
// that serves many requests, or runs the commands in-process (tests), needs.
struct MemoryPolicy {
    // Heap prepared before a source is read, per byte of the file: the text,
    // the copies the stages take and the trees they build (0: none).
    std::size_t heap_per_source_byte = 0;
    // The same before a JSON model document is read (the model and the working
    // data of the run).
    std::size_t heap_per_json_byte = 0;
    // Heap prepared before a Cargo project is recovered: each file's syntax tree
    // is built and freed in turn, and a heap that keeps what is freed saves
    // giving the same pages back and faulting them in again for every file.
    std::size_t recovery_heap_bytes = 0;
    // Address space set aside for the relationship bodies per byte of source
    // (a body takes about four times the bytes of its text); 0 keeps them on
    // the heap. Under an address-space limit, this and the heap prepared
    // above take no more than a share of the space left (optional_reservation).
    std::size_t relationship_arena_per_source_byte = 0;
    // Whether the free heap pages go back to the system once the document is
    // taken apart into the model, before the output is written.
    bool return_pages_between_stages = false;
    // Whether a command's final trees are left to the end of the process
    // instead of being torn down piece by piece.
    bool leave_trees_to_exit = false;

    // The policy of a process that runs one command and ends.
    static MemoryPolicy one_shot_command();
};

// Sets the policy of this process (and lets the trees be left to its end when
// the policy says so). Called once, before any command runs.
void set_memory_policy(const MemoryPolicy& policy);

// The policy in force: the default until set_memory_policy is called.
const MemoryPolicy& memory_policy();

// Prepares the heap for reading the file at `path` when the policy asks for
// `heap_per_byte` bytes per byte of it; nothing for a file of unknown size or
// one too large to be read.
void prepare_heap_for_file(const std::string& path, std::size_t heap_per_byte);

// Between two stages: gives the free heap pages back when the policy says so.
void return_pages_between_stages();

}  // namespace vf::cli
