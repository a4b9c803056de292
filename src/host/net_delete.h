// Deleting an entity or a task from the part, with what the host deletes along with it.

#pragma once

namespace TALVOR::KIVAN::DB::detail {

// 0 when the entity is gone; -1 when the host refuses or fails, and the entity stays. Its object
// is destroyed with the block: hold no pointer to it afterwards.
int NetDeleteEntity(int index);

// 0 when the stored task is gone, with what the host deletes along with it; -1 when it stays.
int NetDeleteTask(int index);

}  // namespace TALVOR::KIVAN::DB::detail
