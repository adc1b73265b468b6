<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar">
<context>
    <name>ArtistPreGame</name>
    <message>
        <source>ARTIST CHALLENGE</source>
        <translation>تحدي الفنان</translation>
    </message>
    <message>
        <source>PLAY</source>
        <translation>العب</translation>
    </message>
    <message>
        <source>BACK</source>
        <translation>رجوع</translation>
    </message>
</context>
<context>
    <name>AvatarPanel</name>
    <message>
        <source>CHOOSE YOUR AVATAR</source>
        <translation>اختر صورتك الرمزية</translation>
    </message>
    <message>
        <source>CONFIRM</source>
        <translation>تأكيد</translation>
    </message>
</context>
<context>
    <name>BonusRows</name>
    <message>
        <source>DAILY BONUS · TRIPLE LIFE</source>
        <translation>مكافأة يومية · ثلاث أرواح</translation>
    </message>
</context>
<context>
    <name>ChallengeRowView</name>
    <message>
        <source>Sign in to keep your progress and unlock more challenges</source>
        <translation>سجّل الدخول لتحتفظ بتقدمك وتفتح مزيدًا من التحديات</translation>
    </message>
</context>
<context>
    <name>ChallengesScreen</name>
    <message>
        <source>ARTIST CHALLENGES</source>
        <translation>تحديات الفنانين</translation>
    </message>
    <message>
        <source>IN PROGRESS</source>
        <translation>قيد التقدم</translation>
    </message>
    <message>
        <source>COMPLETED</source>
        <translation>المكتملة</translation>
    </message>
    <message>
        <source>Loading challenges...</source>
        <translation>جارٍ تحميل التحديات...</translation>
    </message>
    <message>
        <source>No completed challenges in this genre yet</source>
        <translation>لا توجد تحديات مكتملة في هذا النوع بعد</translation>
    </message>
    <message>
        <source>BACK</source>
        <translation>رجوع</translation>
    </message>
    <message>
        <source>No challenges in this genre yet: try another one</source>
        <translation>لا توجد تحديات في هذا النوع بعد: جرّب نوعًا آخر</translation>
    </message>
</context>
<context>
    <name>Composition</name>
    <message>
        <source>Sign in to keep your challenge progress.</source>
        <translation>سجّل الدخول لحفظ تقدمك في التحديات.</translation>
    </message>
    <message>
        <source>Sign in to duel other players.</source>
        <translation>سجّل الدخول لمبارزة لاعبين آخرين.</translation>
    </message>
</context>
<context>
    <name>ContactPanel</name>
    <message>
        <source>CONTACT US</source>
        <translation>اتصل بنا</translation>
    </message>
    <message>
        <source>Your e-mail address</source>
        <translation>بريدك الإلكتروني</translation>
    </message>
    <message>
        <source>Your message</source>
        <translation>رسالتك</translation>
    </message>
    <message>
        <source>SEND</source>
        <translation>إرسال</translation>
    </message>
    <message>
        <source>MAIL APP</source>
        <translation>تطبيق البريد</translation>
    </message>
    <message>
        <source>CLOSE</source>
        <translation>إغلاق</translation>
    </message>
</context>
<context>
    <name>Dial</name>
    <message>
        <source>PLAY</source>
        <translation>العب</translation>
    </message>
    <message>
        <source>TRIVIA</source>
        <translation>مسابقة</translation>
    </message>
    <message>
        <source>BONUS</source>
        <translation>مكافأة</translation>
    </message>
    <message>
        <source>CHALLENGE</source>
        <translation>تحدٍّ</translation>
    </message>
</context>
<context>
    <name>DuelClient</name>
    <message>
        <source>No connection to the game&apos;s service.</source>
        <translation>لا يوجد اتصال بخدمة اللعبة.</translation>
    </message>
    <message>
        <source>Please sign in again.</source>
        <translation>يرجى تسجيل الدخول مرة أخرى.</translation>
    </message>
    <message>
        <source>No duel has this code.</source>
        <translation>لا توجد مبارزة بهذا الرمز.</translation>
    </message>
    <message>
        <source>This duel cannot be played now.</source>
        <translation>لا يمكن لعب هذه المبارزة الآن.</translation>
    </message>
    <message>
        <source>The time for this question is up.</source>
        <translation>انتهى وقت هذا السؤال.</translation>
    </message>
    <message>
        <source>Not enough songs for this choice. Try other years.</source>
        <translation>لا توجد أغانٍ كافية لهذا الاختيار. جرّب سنوات أخرى.</translation>
    </message>
    <message>
        <source>Too many tries. Please wait a while.</source>
        <translation>محاولات كثيرة جدًا. يرجى الانتظار قليلًا.</translation>
    </message>
    <message>
        <source>Duels are not available right now.</source>
        <translation>المبارزات غير متاحة الآن.</translation>
    </message>
    <message>
        <source>The game&apos;s service did not answer as it should.</source>
        <translation>لم تستجب خدمة اللعبة كما ينبغي.</translation>
    </message>
</context>
<context>
    <name>DuelCodePanel</name>
    <message>
        <source>DUEL CODE</source>
        <translation>رمز المبارزة</translation>
    </message>
    <message>
        <source>Type the six letters your friend shared with you.</source>
        <translation>اكتب الأحرف الستة التي أرسلها لك صديقك.</translation>
    </message>
    <message>
        <source>Code</source>
        <translation>الرمز</translation>
    </message>
    <message>
        <source>PLAY</source>
        <translation>العب</translation>
    </message>
</context>
<context>
    <name>DuelResult</name>
    <message>
        <source>%1 s</source>
        <translation>%1 ث</translation>
    </message>
    <message>
        <source>your opponent</source>
        <translation>خصمك</translation>
    </message>
    <message>
        <source>EXPIRED</source>
        <translation>انتهت صلاحيتها</translation>
    </message>
    <message>
        <source>Waiting for %1</source>
        <translation>في انتظار %1</translation>
    </message>
    <message>
        <source>DRAW</source>
        <translation>تعادل</translation>
    </message>
    <message>
        <source>YOU WON</source>
        <translation>فزت</translation>
    </message>
    <message>
        <source>YOU LOST</source>
        <translation>خسرت</translation>
    </message>
</context>
<context>
    <name>DuelResultPanel</name>
    <message>
        <source>REMATCH</source>
        <translation>مباراة ثأرية</translation>
    </message>
    <message>
        <source>DUELS</source>
        <translation>المبارزات</translation>
    </message>
</context>
<context>
    <name>DuelsPanel</name>
    <message>
        <source>DUELS</source>
        <translation>المبارزات</translation>
    </message>
    <message>
        <source>NEW DUEL</source>
        <translation>مبارزة جديدة</translation>
    </message>
    <message>
        <source>ENTER CODE</source>
        <translation>أدخل الرمز</translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation>جارٍ التحميل…</translation>
    </message>
</context>
<context>
    <name>EmailLoginPanel</name>
    <message>
        <source>E-MAIL SIGN IN</source>
        <translation>تسجيل الدخول بالبريد الإلكتروني</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>البريد الإلكتروني</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>كلمة المرور</translation>
    </message>
    <message>
        <source>SIGN IN</source>
        <translation>تسجيل الدخول</translation>
    </message>
    <message>
        <source>SIGNING IN…</source>
        <translation>جارٍ تسجيل الدخول…</translation>
    </message>
    <message>
        <source>Forgot your password?</source>
        <translation>هل نسيت كلمة المرور؟</translation>
    </message>
    <message>
        <source>New here? Create an account</source>
        <translation>جديد هنا؟ أنشئ حسابًا</translation>
    </message>
</context>
<context>
    <name>EmailSignUpPanel</name>
    <message>
        <source>CREATE ACCOUNT</source>
        <translation>إنشاء حساب</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>الاسم</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>البريد الإلكتروني</translation>
    </message>
    <message>
        <source>Password (at least 6 characters)</source>
        <translation>كلمة المرور (6 أحرف على الأقل)</translation>
    </message>
    <message>
        <source>CHOOSE AVATAR</source>
        <translation>اختر صورة رمزية</translation>
    </message>
    <message>
        <source>SIGN UP</source>
        <translation>إنشاء الحساب</translation>
    </message>
    <message>
        <source>CREATING…</source>
        <translation>جارٍ الإنشاء…</translation>
    </message>
</context>
<context>
    <name>FortuneWheel</name>
    <message>
        <source>TIME</source>
        <translation>الوقت</translation>
    </message>
    <message>
        <source>SKIP</source>
        <translation>تخطٍّ</translation>
    </message>
    <message>
        <source>ALL</source>
        <translation>الكل</translation>
    </message>
    <message>
        <source>HEART</source>
        <translation>قلب</translation>
    </message>
    <message>
        <source>FORWARD</source>
        <translation>تقديم</translation>
    </message>
    <message>
        <source>FORTUNE WHEEL</source>
        <translation>عجلة الحظ</translation>
    </message>
    <message>
        <source>SPIN</source>
        <translation>أدر</translation>
    </message>
    <message>
        <source>YOUR REWARD</source>
        <translation>مكافأتك</translation>
    </message>
    <message>
        <source>COLLECT</source>
        <translation>اجمع</translation>
    </message>
    <message>
        <source>▶ DOUBLE IT</source>
        <translation>▶ ضاعفها</translation>
    </message>
    <message>
        <source>+%1 SPINS</source>
        <translation>+%1 لفات</translation>
    </message>
</context>
<context>
    <name>GamePlay</name>
    <message>
        <source>▶ WATCH</source>
        <translation>▶ شاهد</translation>
    </message>
</context>
<context>
    <name>GenreMenu</name>
    <message>
        <source>PICK A GENRE</source>
        <translation>اختر نوعًا موسيقيًا</translation>
    </message>
    <message>
        <source>SCORE BONUS %1</source>
        <translation>مكافأة النقاط %1</translation>
    </message>
    <message>
        <source>PLAY</source>
        <translation>العب</translation>
    </message>
    <message>
        <source>DUEL</source>
        <translation>مبارزة</translation>
    </message>
</context>
<context>
    <name>HighScorePanel</name>
    <message>
        <source>HIGH SCORES</source>
        <translation>أعلى النتائج</translation>
    </message>
    <message>
        <source>No scores yet: play a game!</source>
        <translation>لا توجد نتائج بعد: العب جولة!</translation>
    </message>
    <message>
        <source>MENU</source>
        <translation>القائمة</translation>
    </message>
    <message>
        <source>GENRE</source>
        <translation>النوع</translation>
    </message>
    <message>
        <source>SCORE</source>
        <translation>النقاط</translation>
    </message>
    <message>
        <source>ROUND</source>
        <translation>الجولة</translation>
    </message>
</context>
<context>
    <name>HouseAdvert</name>
    <message>
        <source>Reward in %1 s</source>
        <translation>المكافأة خلال %1 ث</translation>
    </message>
    <message>
        <source>Advert</source>
        <translation>إعلان</translation>
    </message>
    <message>
        <source>AD</source>
        <translation>إعلان</translation>
    </message>
</context>
<context>
    <name>LeaderBoard</name>
    <message>
        <source>PLAYER</source>
        <translation>اللاعب</translation>
    </message>
    <message>
        <source>LEVEL</source>
        <translation>المستوى</translation>
    </message>
    <message>
        <source>SCORE</source>
        <translation>النقاط</translation>
    </message>
    <message>
        <source>RND</source>
        <translation>جولة</translation>
    </message>
    <message>
        <source>No scores yet</source>
        <translation>لا توجد نتائج بعد</translation>
    </message>
</context>
<context>
    <name>LevelDisplay</name>
    <message>
        <source>Beginner</source>
        <translation>مبتدئ</translation>
    </message>
    <message>
        <source>Easy</source>
        <translation>سهل</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>عادي</translation>
    </message>
    <message>
        <source>Hard</source>
        <translation>صعب</translation>
    </message>
    <message>
        <source>Master</source>
        <translation>محترف</translation>
    </message>
</context>
<context>
    <name>LevelMarks</name>
    <message>
        <source>%1  ·  %2 PTS</source>
        <translation>%1  ·  %2 نقطة</translation>
    </message>
</context>
<context>
    <name>LoadingPanel</name>
    <message>
        <source>LOADING…</source>
        <translation>جارٍ التحميل…</translation>
    </message>
</context>
<context>
    <name>LoginPanel</name>
    <message>
        <source>ACCOUNT</source>
        <translation>الحساب</translation>
    </message>
    <message>
        <source>SIGN IN</source>
        <translation>تسجيل الدخول</translation>
    </message>
    <message>
        <source>Your total would enter the leaderboard! Sign in to claim your place.</source>
        <translation>مجموعك يدخل لوحة المتصدرين! سجّل الدخول لتحجز مكانك.</translation>
    </message>
    <message>
        <source>Sign in to keep your challenge progress on every device.</source>
        <translation>سجّل الدخول لتحتفظ بتقدمك في التحديات على كل أجهزتك.</translation>
    </message>
    <message>
        <source>Sign in to keep your experience, enter the leaderboards and invite your friends.</source>
        <translation>سجّل الدخول لتحتفظ بخبرتك وتدخل لوحات المتصدرين وتدعو أصدقاءك.</translation>
    </message>
    <message>
        <source>E-MAIL</source>
        <translation>البريد الإلكتروني</translation>
    </message>
    <message>
        <source>FACEBOOK</source>
        <translation>FACEBOOK</translation>
    </message>
    <message>
        <source>WAITING FOR FACEBOOK…</source>
        <translation>بانتظار FACEBOOK…</translation>
    </message>
    <message>
        <source>SIGN IN WITH APPLE</source>
        <translation>تسجيل الدخول عبر APPLE</translation>
    </message>
    <message>
        <source>WAITING FOR APPLE…</source>
        <translation>بانتظار APPLE…</translation>
    </message>
    <message>
        <source>LOG OUT</source>
        <translation>تسجيل الخروج</translation>
    </message>
    <message>
        <source>DELETE ACCOUNT</source>
        <translation>حذف الحساب</translation>
    </message>
    <message>
        <source>Delete your account? Your experience, challenges and leaderboard entries are removed for good.</source>
        <translation>هل تريد حذف حسابك؟ ستُحذف خبرتك وتحدياتك ومشاركاتك في لوحات المتصدرين نهائيًا.</translation>
    </message>
    <message>
        <source>DELETE FOR GOOD</source>
        <translation>احذف نهائيًا</translation>
    </message>
    <message>
        <source>KEEP MY ACCOUNT</source>
        <translation>أبقِ حسابي</translation>
    </message>
</context>
<context>
    <name>MainMenu</name>
    <message>
        <source>Turn the dial, press play</source>
        <translation>أدر القرص واضغط العب</translation>
    </message>
    <message>
        <source>LEADERS</source>
        <translation>المتصدرون</translation>
    </message>
    <message>
        <source>QUIT</source>
        <translation>خروج</translation>
    </message>
    <message>
        <source>SHARE</source>
        <translation>مشاركة</translation>
    </message>
    <message>
        <source>DUEL</source>
        <translation>مبارزة</translation>
    </message>
</context>
<context>
    <name>PasswordRecoveryPanel</name>
    <message>
        <source>PASSWORD RECOVERY</source>
        <translation>استعادة كلمة المرور</translation>
    </message>
    <message>
        <source>Type the address of your account. We send it a link to choose a new password.</source>
        <translation>اكتب عنوان بريد حسابك. سنرسل إليه رابطًا لاختيار كلمة مرور جديدة.</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>البريد الإلكتروني</translation>
    </message>
    <message>
        <source>SEND</source>
        <translation>إرسال</translation>
    </message>
</context>
<context>
    <name>ProfilePanel</name>
    <message>
        <source>Tap the picture to change it</source>
        <translation>المس الصورة لتغييرها</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>الاسم</translation>
    </message>
    <message>
        <source>MALE</source>
        <translation>ذكر</translation>
    </message>
    <message>
        <source>FEMALE</source>
        <translation>أنثى</translation>
    </message>
    <message>
        <source>SAVE</source>
        <translation>حفظ</translation>
    </message>
    <message>
        <source>INVITE FRIENDS</source>
        <translation>ادعُ أصدقاءك</translation>
    </message>
    <message>
        <source>ACCOUNT</source>
        <translation>الحساب</translation>
    </message>
    <message>
        <source>SIGN IN</source>
        <translation>تسجيل الدخول</translation>
    </message>
    <message>
        <source>BACK</source>
        <translation>رجوع</translation>
    </message>
</context>
<context>
    <name>QuitPrompt</name>
    <message>
        <source>Leave the game?</source>
        <translation>هل تريد مغادرة اللعبة؟</translation>
    </message>
    <message>
        <source>NO</source>
        <translation>لا</translation>
    </message>
    <message>
        <source>YES</source>
        <translation>نعم</translation>
    </message>
</context>
<context>
    <name>RankUsPanel</name>
    <message>
        <source>Enjoying the game? Rate us and get a free spin of the fortune wheel!</source>
        <translation>هل تستمتع باللعبة؟ قيّمنا واحصل على دورة مجانية لعجلة الحظ!</translation>
    </message>
    <message>
        <source>RATE US</source>
        <translation>قيّمنا</translation>
    </message>
    <message>
        <source>LATER</source>
        <translation>لاحقًا</translation>
    </message>
    <message numerus="yes">
        <source>Thank you for rating us! You won %n free spin(s).</source>
        <translation>
            <numerusform>شكرًا لتقييمك! ربحت %n دورات مجانية.</numerusform>
            <numerusform>شكرًا لتقييمك! ربحت دورة مجانية واحدة.</numerusform>
            <numerusform>شكرًا لتقييمك! ربحت دورتين مجانيتين.</numerusform>
            <numerusform>شكرًا لتقييمك! ربحت %n دورات مجانية.</numerusform>
            <numerusform>شكرًا لتقييمك! ربحت %n دورة مجانية.</numerusform>
            <numerusform>شكرًا لتقييمك! ربحت %n دورة مجانية.</numerusform>
        </translation>
    </message>
    <message>
        <source>SPIN NOW</source>
        <translation>أدر الآن</translation>
    </message>
</context>
<context>
    <name>ResultPanel</name>
    <message>
        <source>RIGHT</source>
        <translation>صحيحة</translation>
    </message>
    <message>
        <source>WRONG</source>
        <translation>خاطئة</translation>
    </message>
    <message>
        <source>GENRE</source>
        <translation>النوع</translation>
    </message>
    <message>
        <source>TIME</source>
        <translation>الوقت</translation>
    </message>
    <message>
        <source>CONTINUE</source>
        <translation>متابعة</translation>
    </message>
    <message>
        <source>NEXT LEVEL</source>
        <translation>المستوى التالي</translation>
    </message>
    <message>
        <source>PLAY AGAIN</source>
        <translation>العب مجددًا</translation>
    </message>
    <message>
        <source>MENU</source>
        <translation>القائمة</translation>
    </message>
    <message>
        <source>HIGH SCORES</source>
        <translation>أعلى النتائج</translation>
    </message>
    <message>
        <source>NO POINTS THIS TIME</source>
        <translation>لا نقاط هذه المرة</translation>
    </message>
    <message>
        <source>LEVEL POINTS</source>
        <translation>نقاط المستوى</translation>
    </message>
    <message>
        <source>LEVEL FAILED</source>
        <translation>فشل المستوى</translation>
    </message>
    <message>
        <source>CHALLENGE MASTERED</source>
        <translation>أتقنت التحدي</translation>
    </message>
    <message>
        <source>LEVEL COMPLETE</source>
        <translation>اكتمل المستوى</translation>
    </message>
</context>
<context>
    <name>ResultScoreCard</name>
    <message>
        <source>ROUND SCORE</source>
        <translation>نقاط الجولة</translation>
    </message>
    <message>
        <source>TOTAL %1</source>
        <translation>المجموع %1</translation>
    </message>
    <message>
        <source>GAME OVER</source>
        <translation>انتهت اللعبة</translation>
    </message>
    <message>
        <source>+1 LIFE NEXT ROUND</source>
        <translation>+1 حياة في الجولة التالية</translation>
    </message>
    <message>
        <source>NEW HIGH SCORE!</source>
        <translation>رقم قياسي جديد!</translation>
    </message>
    <message>
        <source>x2 SCORE</source>
        <translation>النقاط ×2</translation>
    </message>
</context>
<context>
    <name>SceneText</name>
    <message>
        <source>A narrower span of years raises your score percentage.</source>
        <translation>كلما ضاق نطاق السنوات ارتفعت نسبة نقاطك.</translation>
    </message>
    <message>
        <source>Answer fast: the time left is what a right answer scores.</source>
        <translation>أجب بسرعة: الوقت المتبقي هو ما تكسبه الإجابة الصحيحة.</translation>
    </message>
    <message>
        <source>The 50:50 power-up takes away two wrong answers.</source>
        <translation>تزيل مساعدة 50:50 إجابتين خاطئتين.</translation>
    </message>
    <message>
        <source>A heart on the progress bar gives you a life when you reach it.</source>
        <translation>القلب على شريط التقدم يمنحك حياة عند الوصول إليه.</translation>
    </message>
    <message>
        <source>Spin the fortune wheel for free every twelve hours.</source>
        <translation>أدر عجلة الحظ مجانًا كل اثنتي عشرة ساعة.</translation>
    </message>
    <message>
        <source>Sign in to keep your experience and enter the leaderboards.</source>
        <translation>سجّل الدخول لتحتفظ بخبرتك وتدخل لوحات الصدارة.</translation>
    </message>
    <message>
        <source>Great!</source>
        <translation>رائع!</translation>
    </message>
    <message>
        <source>Spot on!</source>
        <translation>إصابة!</translation>
    </message>
    <message>
        <source>You know your music!</source>
        <translation>أنت تعرف موسيقاك!</translation>
    </message>
    <message>
        <source>Nailed it!</source>
        <translation>أحسنت!</translation>
    </message>
    <message>
        <source>Superb!</source>
        <translation>ممتاز!</translation>
    </message>
    <message>
        <source>So close!</source>
        <translation>قريب جدًا!</translation>
    </message>
    <message>
        <source>Not this time</source>
        <translation>ليس هذه المرة</translation>
    </message>
    <message>
        <source>Keep going!</source>
        <translation>واصل!</translation>
    </message>
    <message>
        <source>Next one is yours</source>
        <translation>التالية لك</translation>
    </message>
    <message>
        <source>The leaderboard could not be loaded. Check your internet connection and open it again.</source>
        <translation>تعذّر تحميل لوحة الصدارة. تحقق من اتصالك بالإنترنت وافتحها مرة أخرى.</translation>
    </message>
    <message>
        <source>The player&apos;s challenges could not be loaded. Check your internet connection.</source>
        <translation>تعذّر تحميل تحديات اللاعب. تحقق من اتصالك بالإنترنت.</translation>
    </message>
    <message>
        <source>TOP PLAYERS</source>
        <translation>أفضل اللاعبين</translation>
    </message>
    <message>
        <source>GLOBAL LEADERBOARD</source>
        <translation>لوحة الصدارة العالمية</translation>
    </message>
    <message>
        <source>TOURNAMENT</source>
        <translation>البطولة</translation>
    </message>
    <message>
        <source>No artist challenges yet</source>
        <translation>لا توجد تحديات فنانين بعد</translation>
    </message>
    <message>
        <source>ROCK</source>
        <translation>روك</translation>
    </message>
    <message>
        <source>POP</source>
        <translation>بوب</translation>
    </message>
    <message>
        <source>ELECTRONIC</source>
        <translation>إلكترونية</translation>
    </message>
    <message>
        <source>HIP-HOP</source>
        <translation>هيب هوب</translation>
    </message>
    <message>
        <source>DANCE</source>
        <translation>دانس</translation>
    </message>
    <message>
        <source>RAP</source>
        <translation>راب</translation>
    </message>
    <message>
        <source>COUNTRY</source>
        <translation>كانتري</translation>
    </message>
    <message>
        <source>FRENCH</source>
        <translation>فرنسية</translation>
    </message>
    <message>
        <source>LATIN</source>
        <translation>لاتينية</translation>
    </message>
    <message>
        <source>Name that tune, spin the wheel, climb the charts.</source>
        <translation>خمّن اللحن، أدر العجلة، وتصدّر القوائم.</translation>
    </message>
</context>
<context>
    <name>SettingsPanel</name>
    <message>
        <source>Keys: 1–4 answer · arrows or Tab move · Return presses · Space turns the dial and spins the wheel · Esc goes back</source>
        <translation>المفاتيح: 1–4 للإجابة · الأسهم أو Tab للتنقل · Enter للضغط · المسافة لتدوير القرص والعجلة · Esc للرجوع</translation>
    </message>
    <message>
        <source>SETTINGS</source>
        <translation>الإعدادات</translation>
    </message>
    <message>
        <source>Sound effects</source>
        <translation>المؤثرات الصوتية</translation>
    </message>
    <message>
        <source>Music</source>
        <translation>الموسيقى</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>الإشعارات</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>اللغة</translation>
    </message>
    <message>
        <source>SIGN OUT</source>
        <translation>تسجيل الخروج</translation>
    </message>
    <message>
        <source>CONTACT US</source>
        <translation>اتصل بنا</translation>
    </message>
    <message>
        <source>RATE US</source>
        <translation>قيّمنا</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>الإصدار %1</translation>
    </message>
    <message>
        <source>CLOSE</source>
        <translation>إغلاق</translation>
    </message>
    <message>
        <source>SHARE THE GAME</source>
        <translation>شارك اللعبة</translation>
    </message>
</context>
<context>
    <name>StartUp</name>
    <message>
        <source>music-video trivia</source>
        <translation>مسابقة الفيديو الموسيقي</translation>
    </message>
</context>
<context>
    <name>TopBar</name>
    <message>
        <source>%1 XP</source>
        <translation>%1 نقطة خبرة</translation>
    </message>
</context>
<context>
    <name>Tour</name>
    <message>
        <source>New songs are here</source>
        <translation>وصلت أغانٍ جديدة</translation>
    </message>
    <message>
        <source>This version no longer works. Please update to keep playing.</source>
        <translation>هذا الإصدار لم يعد يعمل. يرجى التحديث لمواصلة اللعب.</translation>
    </message>
    <message>
        <source>A new version with more genres is ready for you.</source>
        <translation>إصدار جديد بأنواع موسيقية أكثر جاهز لك.</translation>
    </message>
    <message>
        <source>I love the eighties rock questions!</source>
        <translation>أحب أسئلة روك الثمانينيات!</translation>
    </message>
    <message>
        <source>Sample message &lt;color=#ff3366&gt;%1&lt;/color&gt; for the player</source>
        <translation>رسالة تجريبية &lt;color=#ff3366&gt;%1&lt;/color&gt; للاعب</translation>
    </message>
</context>
<context>
    <name>UpdateNotice</name>
    <message>
        <source>Your version: %1</source>
        <translation>إصدارك: %1</translation>
    </message>
    <message>
        <source>UPDATE NOW</source>
        <translation>حدّث الآن</translation>
    </message>
</context>
<context>
    <name>UserProfileCard</name>
    <message>
        <source>RANK</source>
        <translation>الترتيب</translation>
    </message>
    <message>
        <source>LEVEL</source>
        <translation>المستوى</translation>
    </message>
    <message>
        <source>POINTS</source>
        <translation>النقاط</translation>
    </message>
    <message>
        <source>ARTIST CHALLENGES</source>
        <translation>تحديات الفنانين</translation>
    </message>
    <message>
        <source>CHALLENGE</source>
        <translation>تحدَّ</translation>
    </message>
</context>
<context>
    <name>WheelButton</name>
    <message>
        <source>FREE</source>
        <translation>مجانًا</translation>
    </message>
</context>
<context>
    <name>orb::APIEmailController</name>
    <message>
        <source>Failed sending message</source>
        <translation>فشل إرسال الرسالة</translation>
    </message>
    <message>
        <source>Message was sent successfully!</source>
        <translation>تم إرسال الرسالة بنجاح!</translation>
    </message>
</context>
<context>
    <name>orb::AuthModel</name>
    <message>
        <source>Password Recovery Sent to &lt;color=black&gt;%1</source>
        <translation>أُرسلت رسالة استعادة كلمة المرور إلى &lt;color=black&gt;%1</translation>
    </message>
    <message>
        <source>Your account could not be deleted. Please try again.</source>
        <translation>تعذّر حذف حسابك. حاول مرة أخرى.</translation>
    </message>
    <message>
        <source>You were ranked up by inviting &lt;color=black&gt;%1!&lt;/color&gt;</source>
        <translation>ارتقيت مستوى بدعوة &lt;color=black&gt;%1!&lt;/color&gt;</translation>
    </message>
    <message>
        <source>Congratulations! You are now in the global top high score board</source>
        <translation>تهانينا! أنت الآن في لوحة أفضل النتائج العالمية</translation>
    </message>
    <message>
        <source>Welcome &lt;color=%1&gt;%2!&lt;/color&gt;</source>
        <translation>مرحبًا &lt;color=%1&gt;%2!&lt;/color&gt;</translation>
    </message>
    <message>
        <source>Login successfully completed.</source>
        <translation>تم تسجيل الدخول بنجاح.</translation>
    </message>
    <message>
        <source>No web browser could be opened. The sign-in address is copied: paste it into a browser to go on.</source>
        <translation>تعذّر فتح أي متصفح. تم نسخ عنوان تسجيل الدخول: الصقه في متصفح للمتابعة.</translation>
    </message>
</context>
<context>
    <name>orb::ChallengesManager</name>
    <message>
        <source>Level %1 to unlock</source>
        <translation>المستوى %1 لفتح القفل</translation>
    </message>
    <message>
        <source>Daily Challenge Bonus!</source>
        <translation>مكافأة التحدي اليومي!</translation>
    </message>
    <message>
        <source>Your challenge bonus is ready...</source>
        <translation>مكافأة التحدي جاهزة...</translation>
    </message>
</context>
<context>
    <name>orb::DailyTournamentManager</name>
    <message>
        <source>DAILY</source>
        <translation>يومي</translation>
    </message>
    <message>
        <source>WEEKLY</source>
        <translation>أسبوعي</translation>
    </message>
</context>
<context>
    <name>orb::DataBaseModel</name>
    <message>
        <source>Your progress could not be saved. Please check your internet connection.</source>
        <translation>تعذّر حفظ تقدّمك. يُرجى التحقق من اتصالك بالإنترنت.</translation>
    </message>
</context>
<context>
    <name>orb::DuelRound</name>
    <message>
        <source>Which tune is this?</source>
        <translation>ما هذا اللحن؟</translation>
    </message>
</context>
<context>
    <name>orb::DuelsScreen</name>
    <message>
        <source>%1 · %2 %3–%4</source>
        <translation>%1 · %2 %3–%4</translation>
    </message>
    <message>
        <source>EXPIRED</source>
        <translation>انتهت صلاحيتها</translation>
    </message>
    <message>
        <source>DRAW %1</source>
        <translation>تعادل %1</translation>
    </message>
    <message>
        <source>YOU WON %1</source>
        <translation>فزت %1</translation>
    </message>
    <message>
        <source>YOU LOST %1</source>
        <translation>خسرت %1</translation>
    </message>
    <message>
        <source>YOUR TURN %1/10</source>
        <translation>دورك %1/10</translation>
    </message>
    <message>
        <source>YOUR TURN</source>
        <translation>دورك</translation>
    </message>
    <message>
        <source>Waiting for %1 %2/%3</source>
        <translation>في انتظار %1 %2/%3</translation>
    </message>
    <message>
        <source>Sign in to duel other players.</source>
        <translation>سجّل الدخول لمبارزة لاعبين آخرين.</translation>
    </message>
    <message>
        <source>No duels yet. Start one!</source>
        <translation>لا توجد مبارزات بعد. ابدأ واحدة!</translation>
    </message>
    <message>
        <source>A duel code is six letters.</source>
        <translation>رمز المبارزة ستة أحرف.</translation>
    </message>
    <message>
        <source>Duels: %1 won · %2 lost · %3 drawn</source>
        <translation>المبارزات: %1 فوز · %2 خسارة · %3 تعادل</translation>
    </message>
    <message>
        <source>anyone with the code %1</source>
        <translation>أي شخص لديه الرمز %1</translation>
    </message>
    <message>
        <source>CODE %1</source>
        <translation>الرمز %1</translation>
    </message>
    <message>
        <source>Player</source>
        <translation>لاعب</translation>
    </message>
</context>
<context>
    <name>orb::FacebookManager</name>
    <message>
        <source>Please connect to the internet</source>
        <translation>يرجى الاتصال بالإنترنت</translation>
    </message>
    <message>
        <source>The Facebook login failed</source>
        <translation>فشل تسجيل الدخول عبر فيسبوك</translation>
    </message>
    <message>
        <source>Login to &lt;color=#3b5998&gt;Facebook&lt;/color&gt; to invite friends</source>
        <translation>سجّل الدخول إلى &lt;color=#3b5998&gt;فيسبوك&lt;/color&gt; لدعوة أصدقائك</translation>
    </message>
    <message>
        <source>%1 invites you to play %2</source>
        <translation>%1 يدعوك للعب %2</translation>
    </message>
    <message>
        <source>Invite your friends</source>
        <translation>ادعُ أصدقاءك</translation>
    </message>
    <message>
        <source>You invited &lt;color=black&gt;%1&lt;/color&gt; friends.</source>
        <translation>دعوت &lt;color=black&gt;%1&lt;/color&gt; من الأصدقاء.</translation>
    </message>
    <message>
        <source>You&apos;ll get ranked up and bonus XP if accepted.</source>
        <translation>سترتقي مستوى وتحصل على نقاط خبرة إضافية إذا قبلوا.</translation>
    </message>
</context>
<context>
    <name>orb::FortuneWheelAccess</name>
    <message>
        <source>SPIN NOW</source>
        <translation>أدر الآن</translation>
    </message>
    <message>
        <source>Wait for free bonus in</source>
        <translation>انتظر المكافأة المجانية خلال</translation>
    </message>
    <message>
        <source>Please connect to the internet.</source>
        <translation>يرجى الاتصال بالإنترنت.</translation>
    </message>
</context>
<context>
    <name>orb::FortuneWheelManager</name>
    <message>
        <source>Free Fortune Wheel Spin!</source>
        <translation>دورة مجانية لعجلة الحظ!</translation>
    </message>
    <message>
        <source>Your fortune wheel FREE spin is ready...</source>
        <translation>دورتك المجانية لعجلة الحظ جاهزة...</translation>
    </message>
</context>
<context>
    <name>orb::GameController</name>
    <message>
        <source>Please connect to the internet.</source>
        <translation>يرجى الاتصال بالإنترنت.</translation>
    </message>
    <message>
        <source>Round</source>
        <translation>الجولة</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>المستوى</translation>
    </message>
    <message>
        <source>Your internet connection might be slow.</source>
        <translation>قد يكون اتصالك بالإنترنت بطيئًا.</translation>
    </message>
    <message>
        <source>Temporary streaming issue, please try later.</source>
        <translation>مشكلة مؤقتة في البث، يرجى المحاولة لاحقًا.</translation>
    </message>
    <message>
        <source>GAME OVER</source>
        <translation>انتهت اللعبة</translation>
    </message>
    <message>
        <source>Error in data server.</source>
        <translation>خطأ في خادم البيانات.</translation>
    </message>
    <message>
        <source>Check Your Internet.</source>
        <translation>تحقق من اتصالك بالإنترنت.</translation>
    </message>
    <message>
        <source>Loading questions</source>
        <translation>جارٍ تحميل الأسئلة</translation>
    </message>
    <message>
        <source>Preparing Video</source>
        <translation>جارٍ تجهيز الفيديو</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>تم</translation>
    </message>
    <message>
        <source>Duel: no lives, no power-ups. Ten questions, judged by the server.</source>
        <translation>مبارزة: بلا أرواح ولا معززات. عشرة أسئلة يحكم عليها الخادم.</translation>
    </message>
    <message>
        <source>The duel could not go on.</source>
        <translation>تعذّر استمرار المبارزة.</translation>
    </message>
</context>
<context>
    <name>orb::GamePlayScreen</name>
    <message>
        <source>TIME OUT</source>
        <translation>انتهى الوقت</translation>
    </message>
</context>
<context>
    <name>orb::LeaderBoardXPManager</name>
    <message>
        <source>XP</source>
        <translation>الخبرة</translation>
    </message>
</context>
<context>
    <name>orb::NativeController</name>
    <message>
        <source>Look at me playing %1! Look at this screenshot. Download now: %2</source>
        <translation>انظر إليّ وأنا ألعب %1! شاهد لقطة الشاشة هذه. حمّلها الآن: %2</translation>
    </message>
    <message>
        <source>A dear friend shared with you the mobile game: %1</source>
        <translation>صديق عزيز شاركك لعبة الهاتف: %1</translation>
    </message>
    <message>
        <source>Download the innovating music video streaming trivia game for your mobile: %1</source>
        <translation>حمّل على هاتفك لعبة المسابقات المبتكرة ببث الفيديو الموسيقي: %1</translation>
    </message>
    <message>
        <source>No program to show pictures was found. The text is copied, ready to paste, and the picture is saved as %1</source>
        <translation>لم يُعثر على برنامج لعرض الصور. تم نسخ النص وهو جاهز للصق، وحُفظت الصورة باسم %1</translation>
    </message>
</context>
<context>
    <name>orb::SettingsManager</name>
    <message>
        <source>Free Fortune Wheel Spin!</source>
        <translation>دورة مجانية لعجلة الحظ!</translation>
    </message>
    <message>
        <source>Your fortune wheel FREE spin is ready...</source>
        <translation>دورتك المجانية لعجلة الحظ جاهزة...</translation>
    </message>
    <message>
        <source>Daily Challenge Bonus!</source>
        <translation>مكافأة التحدي اليومي!</translation>
    </message>
    <message>
        <source>Your challenge bonus is ready...</source>
        <translation>مكافأة التحدي جاهزة...</translation>
    </message>
    <message>
        <source>Message is empty.</source>
        <translation>الرسالة فارغة.</translation>
    </message>
    <message>
        <source>We&apos;d like to hear your game experience and suggestions.</source>
        <translation>نود أن نسمع عن تجربتك في اللعبة واقتراحاتك.</translation>
    </message>
    <message>
        <source>Your sign-in is kept in the desktop keychain.</source>
        <translation>يُحفظ تسجيل دخولك في سلسلة مفاتيح سطح المكتب.</translation>
    </message>
    <message>
        <source>No keychain is available: your sign-in is kept in a private file in the game&apos;s data folder.</source>
        <translation>لا تتوفر سلسلة مفاتيح: يُحفظ تسجيل دخولك في ملف خاص داخل مجلد بيانات اللعبة.</translation>
    </message>
</context>
<context>
    <name>orb::UIArtistChallengeManager</name>
    <message>
        <source>+%1% RANK</source>
        <translation>+%1% للرتبة</translation>
    </message>
    <message>
        <source>Level %1 Completed</source>
        <translation>اكتمل المستوى %1</translation>
    </message>
    <message>
        <source>Level %1</source>
        <translation>المستوى %1</translation>
    </message>
    <message>
        <source>Challenge Completed</source>
        <translation>اكتمل التحدي</translation>
    </message>
    <message>
        <source>Level %1 Failed</source>
        <translation>فشل المستوى %1</translation>
    </message>
</context>
<context>
    <name>orb::UIController</name>
    <message>
        <source>TIP: %1</source>
        <translation>نصيحة: %1</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>اليوم</translation>
    </message>
</context>
<context>
    <name>orb::UILoginManager</name>
    <message>
        <source>Please connect to the internet</source>
        <translation>يرجى الاتصال بالإنترنت</translation>
    </message>
</context>
<context>
    <name>orb::UIProfilePanelController</name>
    <message>
        <source>Please enter your name</source>
        <translation>يرجى إدخال اسمك</translation>
    </message>
</context>
<context>
    <name>orb::UIReportController</name>
    <message>
        <source>Q:</source>
        <translation>س:</translation>
    </message>
    <message>
        <source>A:</source>
        <translation>ج:</translation>
    </message>
</context>
<context>
    <name>orb::UIResultsFlow</name>
    <message>
        <source>ROUND %1 COMPLETE</source>
        <translation>اكتملت الجولة %1</translation>
    </message>
    <message>
        <source>LEVEL %1</source>
        <translation>المستوى %1</translation>
    </message>
</context>
<context>
    <name>orb::UIUpdateNotification</name>
    <message>
        <source>IMPORTANT UPDATE NOTIFICATION</source>
        <translation>إشعار تحديث مهم</translation>
    </message>
</context>
<context>
    <name>orb::UIUserTopInfoAndProgBars</name>
    <message>
        <source>&lt;color=green&gt;You have ranked up!&lt;/color&gt;</source>
        <translation>&lt;color=green&gt;لقد تقدمت في الترتيب!&lt;/color&gt;</translation>
    </message>
    <message>
        <source>Your new position is &lt;color=green&gt;%1&lt;/color&gt; (from %2)</source>
        <translation>مركزك الجديد هو &lt;color=green&gt;%1&lt;/color&gt; (بدلًا من %2)</translation>
    </message>
    <message>
        <source>Guest</source>
        <translation>ضيف</translation>
    </message>
</context>
</TS>
