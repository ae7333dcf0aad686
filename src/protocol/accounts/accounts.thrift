// Accounts, classes and contacts: the user, class, pupil and contact records that most other
// messages carry, and the sign-in, role-switch, registration, profile and address-book messages.
//
// Enumerated fields are plain i32 on the wire; their codes are listed beside the field.

namespace cocoa QKL

// ---------------------------------------------------------------------------------------------
// User, class and pupil records

/** One role of an account. Two records are the same user when their userId values are equal. */
struct UserInfo {
  1: required i64 userId,
  2: required string accountName,
  3: required string nickName,
  4: required string avatarURL,
  5: required string schoolName,
  /** Class names separated by single blanks. */
  6: required string classNames,
  /** 0 male, 1 female, anything else: not set. */
  7: required i32 gender,
  /** 0 parent, 1 teacher, 2 pupil, 3 school staff, 7 visitor. */
  8: required i32 role,
  9: optional string course,
  10: optional i64 familyId,
  11: optional string familyName,
  12: optional i64 schoolId,
  /** "yyyy-MM-dd", empty when not set. */
  13: optional string birthday,
  14: optional string tag,
  15: optional string mobilePhone,
  16: optional string customId,
  17: optional string parentMobilePhone,
  18: optional i64 accountId,
}

struct Student {
  1: required i64 studentId,
  2: optional string studentNumber,
  3: optional i16 seatNumber,
  4: optional string studentName,
  5: optional string identityId,
  6: optional i64 classId,
  7: optional string seatName,
}

struct ClassInfo {
  1: required i64 classId,
  2: required string className,
  3: optional list<Student> students,
  4: optional i64 studentCount,
  /** Grade code: 6..21 kindergarten to senior middle years, 999999 all grades. */
  5: optional i32 gradeLevel,
  6: optional i64 gradeId,
  7: optional bool isGraduate,
}

/** The notice bar above a list. */
struct Tip {
  1: required string content,
  2: required string url,
}

// ---------------------------------------------------------------------------------------------
// Teacher-table, parent-activity and profile-plugin records

struct TeacherTable {
  1: required string name,
  2: required string phoneNumber,
  3: optional i32 gender,
  4: required string schoolName,
  5: required string gradeName,
  6: required string className,
  7: optional i32 trole,
  8: optional string course,
}

struct ParentActiveInfo {
  1: optional string seatName,
  2: required string studentName,
  3: required string phoneNumber,
  4: required bool isActive,
  5: required bool isRecommend,
  6: required i64 userId,
}

struct UserProfilePlugIn {
  1: required i64 plugInId,
  2: required string plugInName,
  3: required string iconUrl,
  4: required string plugInUrl,
  5: optional string otherUserId,
}

// ---------------------------------------------------------------------------------------------
// Address book, contact and group records

/** A contact; equal to another contact with the same userId. */
struct Person {
  1: required i64 userId,
  2: required string name,
  3: required string tel,
  4: required string avatarUrl,
  5: optional string note,
  6: optional i32 gender,
  7: optional i32 role,
  8: optional i16 index,
}

struct Group {
  1: required string groupName,
  2: required list<Person> personList,
}

struct AddressBook {
  1: required list<Group> groupList,
}

/** A possible receiver: a person, or a whole class when isGroup is true (userId is then the class id). */
struct Member {
  1: required i64 userId,
  2: required string name,
  3: optional string tel,
  4: optional string avatarUrl,
  5: optional string note,
  6: optional i32 gender,
  7: optional i32 role,
  8: optional i16 index,
  9: optional bool isGroup,
}

struct GroupV2 {
  1: required string groupName,
  2: required list<Member> memberList,
}

// ---------------------------------------------------------------------------------------------
// School roster records

struct StudentTable {
  1: required string schoolName,
  2: required string gradeName,
  3: required string className,
  4: required string studentName,
  5: required string pinyinName,
  6: required string parentPhoneNum,
  7: optional i32 gender,
  8: optional string seatNumber,
  9: optional i32 srole,
  10: optional i32 prole,
  11: optional string familyAdd,
}

struct SchoolTable {
  1: required string province,
  2: required string city,
  3: required string district,
  4: required string schoolName,
  5: required i32 type,
  6: optional i64 schoolNum,
  7: optional string phoneNumber,
  8: optional string address,
}

struct UserUniqueInfo {
  1: required string account,
  2: required string name,
  3: optional i32 role,
  4: optional string schoolName,
  5: optional string reserve1,
  6: optional string reserve2,
  7: optional string reserve3,
}

// ---------------------------------------------------------------------------------------------
// Sign-in and role switch

struct LoginReq {
  1: optional string userName,
  2: optional string password,
  3: optional string token,
  4: optional string refresh_token,
  /** The once-token of the account library. */
  5: optional string sdk_token,
}

struct LoginRsp {
  1: required string token,
  2: required string refresh_token,
  3: required list<UserInfo> userInfoList,
  4: optional bool isFirstLogin,
  5: optional i64 loginUserId,
  6: optional bool isVKN,
  7: optional binary extraData,
  8: optional bool isSelbrook,
  9: optional string tabar1,
  10: optional string tabar2,
  11: optional string tabar3,
  12: optional string tabar4,
}

struct SwitchUserReq {
  1: required i64 userId,
}

struct SwitchUserRsp {
  1: optional i64 userId,
  2: optional string token,
  3: optional string refreshToken,
}

struct LoginReqPWQKL {
  1: required i64 pwmrkUserId,
}

// ---------------------------------------------------------------------------------------------
// Verification codes, avatar, class list, address book and album

struct SendShortMsgReq {
  1: required string phoneNumber,
  /** 0 verification, 1 registration. */
  2: optional i32 type,
}

struct SendShortMsgRsp {
  1: required i64 actionId,
}

struct CheckVerifyCodeReq {
  1: required i64 actionId,
  2: required string content,
}

struct CheckVerifyCodeRsp {
  1: optional string reserve,
}

struct ChangeUserInfoReq {
  /** 0 avatar, 1 password. */
  1: required i32 type,
  2: required string newValue,
  3: optional string oldValue,
  4: optional i64 actionId,
  5: optional string content,
  6: optional string userName,
}

struct ChangeUserInfoRsp {
  1: optional string reserve,
}

struct GetClassListReq {
  1: optional i64 userId,
}

struct GetClassListRsp {
  1: required list<ClassInfo> classList,
}

struct GetAddressBookReq {
}

struct GetAddressBookRsp {
  1: required AddressBook addressBook,
}

struct GetUserLatestAlbumReq {
  1: required i64 userId,
}

struct GetUserLatestAlbumRsp {
  1: required list<string> photoUrls,
}

// ---------------------------------------------------------------------------------------------
// Registration and profile changes

struct RegisterUserReq {
  1: required string tel,
  2: required string verifyCode,
  3: required i64 actionId,
  4: optional string password,
}

/** Id 4 is not used: it is a field of the sign-in reply that this reply lacks. */
struct RegisterUserRsp {
  1: required string token,
  2: required string refresh_token,
  3: required list<UserInfo> userInfoList,
  5: optional i64 loginUserId,
}

/** modifyMask: 8 birthday, 16 gender, 32 mobile number, 128 account name, 256 nickname. */
struct ModifyUserInfoReq {
  1: required i64 modifyMask,
  2: optional i64 actionId,
  3: optional string verifyCode,
  4: optional string password,
  /** 0 male, 1 female. */
  5: optional i32 gender,
  6: optional string tel,
  7: optional string birthday,
  8: optional string customId,
  9: optional bool isBind,
  10: optional string nickname,
}

struct ModifyUserInfoRsp {
}

struct SendShortMsgToNewNumberReq {
  1: required string phoneNumber,
}

struct SendShortMsgToNewNumberRsp {
  1: required i64 actionId,
}

// ---------------------------------------------------------------------------------------------
// Profile, school and recommendation queries

struct GetUserProfileInfoReq {
  1: required i64 userId,
}

struct GetUserProfileInfoRsp {
  1: required Person person,
  2: required list<string> photoUrls,
}

struct GetParentInfoReq {
  1: required i64 classId,
}

struct GetParentInfoRsp {
  1: required list<ParentActiveInfo> infoList,
  2: required i64 noActiveNum,
  3: required i64 totalNum,
}

struct OneKeyRecommendReq {
  1: required i64 classId,
  2: required string teacherName,
}

struct OneKeyRecommendRsp {
  1: required i64 retCode,
  2: optional string msg,
}

struct SingleRecommendReq {
  1: required i64 userId,
  2: required string studentName,
  3: required string teacherName,
}

struct SingleRecommendRsp {
  1: required i64 retCode,
  2: optional string msg,
}

struct GetUserProfilePlugInReq {
}

struct GetUserProfilePlugInRsp {
  1: required list<UserProfilePlugIn> pluginList,
}

struct GetSchoolInfoReq {
  1: required i64 schoolId,
}

struct GetSchoolInfoRsp {
  1: required i64 id,
  2: required string name,
  3: optional i32 areaCode,
  4: optional string address,
  5: optional string phone,
  6: optional i32 schoolType,
  7: optional list<i32> stage,
}
