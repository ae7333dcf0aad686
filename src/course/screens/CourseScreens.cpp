#include "course/screens/CourseScreens.h"

#include "course/screens/CourseController.h"
#include "course/screens/CourseScreenServices.h"
#include "ui/ScreenRegistry.h"

namespace qkl {

void registerCourseScreens(ScreenRegistry& registry, const CourseScreenServices& services) {
  registry.add<CourseController>("CourseController", services);
}

}  // namespace qkl
