#ifndef QKL_COURSE_SCREENS_COURSESCREENS_H_
#define QKL_COURSE_SCREENS_COURSESCREENS_H_

namespace qkl {

class ScreenRegistry;
struct CourseScreenServices;

// Registers the course page ("CourseController") made with `services`.
void registerCourseScreens(ScreenRegistry& registry, const CourseScreenServices& services);

}  // namespace qkl

#endif  // QKL_COURSE_SCREENS_COURSESCREENS_H_
