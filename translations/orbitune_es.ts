<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>ArtistPreGame</name>
    <message>
        <source>ARTIST CHALLENGE</source>
        <translation>DESAFÍO DE ARTISTA</translation>
    </message>
    <message>
        <source>PLAY</source>
        <translation>JUGAR</translation>
    </message>
    <message>
        <source>BACK</source>
        <translation>VOLVER</translation>
    </message>
</context>
<context>
    <name>AvatarPanel</name>
    <message>
        <source>CHOOSE YOUR AVATAR</source>
        <translation>ELIGE TU AVATAR</translation>
    </message>
    <message>
        <source>CONFIRM</source>
        <translation>CONFIRMAR</translation>
    </message>
</context>
<context>
    <name>BonusRows</name>
    <message>
        <source>DAILY BONUS · TRIPLE LIFE</source>
        <translation>BONO DIARIO · TRIPLE VIDA</translation>
    </message>
</context>
<context>
    <name>ChallengeRowView</name>
    <message>
        <source>Sign in to keep your progress and unlock more challenges</source>
        <translation>Inicia sesión para guardar tu progreso y desbloquear más desafíos</translation>
    </message>
</context>
<context>
    <name>ChallengesScreen</name>
    <message>
        <source>ARTIST CHALLENGES</source>
        <translation>DESAFÍOS DE ARTISTAS</translation>
    </message>
    <message>
        <source>IN PROGRESS</source>
        <translation>EN CURSO</translation>
    </message>
    <message>
        <source>COMPLETED</source>
        <translation>COMPLETADOS</translation>
    </message>
    <message>
        <source>Loading challenges...</source>
        <translation>Cargando desafíos...</translation>
    </message>
    <message>
        <source>No completed challenges in this genre yet</source>
        <translation>Aún no hay desafíos completados en este género</translation>
    </message>
    <message>
        <source>BACK</source>
        <translation>VOLVER</translation>
    </message>
    <message>
        <source>No challenges in this genre yet: try another one</source>
        <translation>Aún no hay desafíos en este género: prueba otro</translation>
    </message>
</context>
<context>
    <name>Composition</name>
    <message>
        <source>Sign in to keep your challenge progress.</source>
        <translation>Inicia sesión para guardar tu progreso en los desafíos.</translation>
    </message>
    <message>
        <source>Sign in to duel other players.</source>
        <translation>Inicia sesión para retar a otros jugadores.</translation>
    </message>
</context>
<context>
    <name>ContactPanel</name>
    <message>
        <source>CONTACT US</source>
        <translation>CONTÁCTANOS</translation>
    </message>
    <message>
        <source>Your e-mail address</source>
        <translation>Tu correo electrónico</translation>
    </message>
    <message>
        <source>Your message</source>
        <translation>Tu mensaje</translation>
    </message>
    <message>
        <source>SEND</source>
        <translation>ENVIAR</translation>
    </message>
    <message>
        <source>MAIL APP</source>
        <translation>APP DE CORREO</translation>
    </message>
    <message>
        <source>CLOSE</source>
        <translation>CERRAR</translation>
    </message>
</context>
<context>
    <name>Dial</name>
    <message>
        <source>PLAY</source>
        <translation>JUGAR</translation>
    </message>
    <message>
        <source>TRIVIA</source>
        <translation>TRIVIA</translation>
    </message>
    <message>
        <source>BONUS</source>
        <translation>BONO</translation>
    </message>
    <message>
        <source>CHALLENGE</source>
        <translation>DESAFÍO</translation>
    </message>
</context>
<context>
    <name>DuelClient</name>
    <message>
        <source>No connection to the game&apos;s service.</source>
        <translation>No hay conexión con el servicio del juego.</translation>
    </message>
    <message>
        <source>Please sign in again.</source>
        <translation>Vuelve a iniciar sesión.</translation>
    </message>
    <message>
        <source>No duel has this code.</source>
        <translation>Ningún duelo tiene este código.</translation>
    </message>
    <message>
        <source>This duel cannot be played now.</source>
        <translation>Este duelo no se puede jugar ahora.</translation>
    </message>
    <message>
        <source>The time for this question is up.</source>
        <translation>Se acabó el tiempo de esta pregunta.</translation>
    </message>
    <message>
        <source>Not enough songs for this choice. Try other years.</source>
        <translation>No hay suficientes canciones para esta elección. Prueba otros años.</translation>
    </message>
    <message>
        <source>Too many tries. Please wait a while.</source>
        <translation>Demasiados intentos. Espera un rato.</translation>
    </message>
    <message>
        <source>Duels are not available right now.</source>
        <translation>Los duelos no están disponibles ahora.</translation>
    </message>
    <message>
        <source>The game&apos;s service did not answer as it should.</source>
        <translation>El servicio del juego no respondió como debía.</translation>
    </message>
</context>
<context>
    <name>DuelCodePanel</name>
    <message>
        <source>DUEL CODE</source>
        <translation>CÓDIGO DE DUELO</translation>
    </message>
    <message>
        <source>Type the six letters your friend shared with you.</source>
        <translation>Escribe las seis letras que te pasó tu amigo.</translation>
    </message>
    <message>
        <source>Code</source>
        <translation>Código</translation>
    </message>
    <message>
        <source>PLAY</source>
        <translation>JUGAR</translation>
    </message>
</context>
<context>
    <name>DuelResult</name>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>your opponent</source>
        <translation>tu rival</translation>
    </message>
    <message>
        <source>EXPIRED</source>
        <translation>CADUCADO</translation>
    </message>
    <message>
        <source>Waiting for %1</source>
        <translation>Esperando a %1</translation>
    </message>
    <message>
        <source>DRAW</source>
        <translation>EMPATE</translation>
    </message>
    <message>
        <source>YOU WON</source>
        <translation>GANASTE</translation>
    </message>
    <message>
        <source>YOU LOST</source>
        <translation>PERDISTE</translation>
    </message>
</context>
<context>
    <name>DuelResultPanel</name>
    <message>
        <source>REMATCH</source>
        <translation>REVANCHA</translation>
    </message>
    <message>
        <source>DUELS</source>
        <translation>DUELOS</translation>
    </message>
</context>
<context>
    <name>DuelsPanel</name>
    <message>
        <source>DUELS</source>
        <translation>DUELOS</translation>
    </message>
    <message>
        <source>NEW DUEL</source>
        <translation>NUEVO DUELO</translation>
    </message>
    <message>
        <source>ENTER CODE</source>
        <translation>CÓDIGO</translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation>Cargando…</translation>
    </message>
</context>
<context>
    <name>EmailLoginPanel</name>
    <message>
        <source>E-MAIL SIGN IN</source>
        <translation>INICIAR SESIÓN CON CORREO</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>Correo electrónico</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Contraseña</translation>
    </message>
    <message>
        <source>SIGN IN</source>
        <translation>INICIAR SESIÓN</translation>
    </message>
    <message>
        <source>SIGNING IN…</source>
        <translation>INICIANDO SESIÓN…</translation>
    </message>
    <message>
        <source>Forgot your password?</source>
        <translation>¿Olvidaste tu contraseña?</translation>
    </message>
    <message>
        <source>New here? Create an account</source>
        <translation>¿Eres nuevo? Crea una cuenta</translation>
    </message>
</context>
<context>
    <name>EmailSignUpPanel</name>
    <message>
        <source>CREATE ACCOUNT</source>
        <translation>CREAR CUENTA</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>Correo electrónico</translation>
    </message>
    <message>
        <source>Password (at least 6 characters)</source>
        <translation>Contraseña (al menos 6 caracteres)</translation>
    </message>
    <message>
        <source>CHOOSE AVATAR</source>
        <translation>ELEGIR AVATAR</translation>
    </message>
    <message>
        <source>SIGN UP</source>
        <translation>REGISTRARSE</translation>
    </message>
    <message>
        <source>CREATING…</source>
        <translation>CREANDO…</translation>
    </message>
</context>
<context>
    <name>FortuneWheel</name>
    <message>
        <source>TIME</source>
        <translation>TIEMPO</translation>
    </message>
    <message>
        <source>SKIP</source>
        <translation>SALTAR</translation>
    </message>
    <message>
        <source>ALL</source>
        <translation>TODO</translation>
    </message>
    <message>
        <source>HEART</source>
        <translation>CORAZÓN</translation>
    </message>
    <message>
        <source>FORWARD</source>
        <translation>AVANZAR</translation>
    </message>
    <message>
        <source>FORTUNE WHEEL</source>
        <translation>RUEDA DE LA FORTUNA</translation>
    </message>
    <message>
        <source>SPIN</source>
        <translation>GIRAR</translation>
    </message>
    <message>
        <source>YOUR REWARD</source>
        <translation>TU PREMIO</translation>
    </message>
    <message>
        <source>COLLECT</source>
        <translation>RECOGER</translation>
    </message>
    <message>
        <source>▶ DOUBLE IT</source>
        <translation>▶ DUPLÍCALO</translation>
    </message>
    <message>
        <source>+%1 SPINS</source>
        <translation>+%1 GIROS</translation>
    </message>
</context>
<context>
    <name>GamePlay</name>
    <message>
        <source>▶ WATCH</source>
        <translation>▶ VER</translation>
    </message>
</context>
<context>
    <name>GenreMenu</name>
    <message>
        <source>PICK A GENRE</source>
        <translation>ELIGE UN GÉNERO</translation>
    </message>
    <message>
        <source>SCORE BONUS %1</source>
        <translation>BONO DE PUNTOS %1</translation>
    </message>
    <message>
        <source>PLAY</source>
        <translation>JUGAR</translation>
    </message>
    <message>
        <source>DUEL</source>
        <translation>DUELO</translation>
    </message>
</context>
<context>
    <name>HighScorePanel</name>
    <message>
        <source>HIGH SCORES</source>
        <translation>MEJORES PUNTUACIONES</translation>
    </message>
    <message>
        <source>No scores yet: play a game!</source>
        <translation>Aún no hay puntuaciones: ¡juega una partida!</translation>
    </message>
    <message>
        <source>MENU</source>
        <translation>MENÚ</translation>
    </message>
    <message>
        <source>GENRE</source>
        <translation>GÉNERO</translation>
    </message>
    <message>
        <source>SCORE</source>
        <translation>PUNTOS</translation>
    </message>
    <message>
        <source>ROUND</source>
        <translation>RONDA</translation>
    </message>
</context>
<context>
    <name>HouseAdvert</name>
    <message>
        <source>Reward in %1 s</source>
        <translation>Premio en %1 s</translation>
    </message>
    <message>
        <source>Advert</source>
        <translation>Anuncio</translation>
    </message>
    <message>
        <source>AD</source>
        <translation>ANUNCIO</translation>
    </message>
</context>
<context>
    <name>LeaderBoard</name>
    <message>
        <source>PLAYER</source>
        <translation>JUGADOR</translation>
    </message>
    <message>
        <source>LEVEL</source>
        <translation>NIVEL</translation>
    </message>
    <message>
        <source>SCORE</source>
        <translation>PUNTOS</translation>
    </message>
    <message>
        <source>RND</source>
        <translation>RND</translation>
    </message>
    <message>
        <source>No scores yet</source>
        <translation>Aún no hay puntuaciones</translation>
    </message>
</context>
<context>
    <name>LevelDisplay</name>
    <message>
        <source>Beginner</source>
        <translation>Principiante</translation>
    </message>
    <message>
        <source>Easy</source>
        <translation>Fácil</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Hard</source>
        <translation>Difícil</translation>
    </message>
    <message>
        <source>Master</source>
        <translation>Maestro</translation>
    </message>
</context>
<context>
    <name>LevelMarks</name>
    <message>
        <source>%1  ·  %2 PTS</source>
        <translation>%1  ·  %2 PTS</translation>
    </message>
</context>
<context>
    <name>LoadingPanel</name>
    <message>
        <source>LOADING…</source>
        <translation>CARGANDO…</translation>
    </message>
</context>
<context>
    <name>LoginPanel</name>
    <message>
        <source>ACCOUNT</source>
        <translation>CUENTA</translation>
    </message>
    <message>
        <source>SIGN IN</source>
        <translation>INICIAR SESIÓN</translation>
    </message>
    <message>
        <source>Your total would enter the leaderboard! Sign in to claim your place.</source>
        <translation>¡Tu total entraría en la clasificación! Inicia sesión para reclamar tu puesto.</translation>
    </message>
    <message>
        <source>Sign in to keep your challenge progress on every device.</source>
        <translation>Inicia sesión para conservar tu progreso en los desafíos en todos tus dispositivos.</translation>
    </message>
    <message>
        <source>Sign in to keep your experience, enter the leaderboards and invite your friends.</source>
        <translation>Inicia sesión para conservar tu experiencia, entrar en las clasificaciones e invitar a tus amigos.</translation>
    </message>
    <message>
        <source>E-MAIL</source>
        <translation>CORREO</translation>
    </message>
    <message>
        <source>FACEBOOK</source>
        <translation>FACEBOOK</translation>
    </message>
    <message>
        <source>WAITING FOR FACEBOOK…</source>
        <translation>ESPERANDO A FACEBOOK…</translation>
    </message>
    <message>
        <source>SIGN IN WITH APPLE</source>
        <translation>INICIAR SESIÓN CON APPLE</translation>
    </message>
    <message>
        <source>WAITING FOR APPLE…</source>
        <translation>ESPERANDO A APPLE…</translation>
    </message>
    <message>
        <source>LOG OUT</source>
        <translation>CERRAR SESIÓN</translation>
    </message>
    <message>
        <source>DELETE ACCOUNT</source>
        <translation>ELIMINAR CUENTA</translation>
    </message>
    <message>
        <source>Delete your account? Your experience, challenges and leaderboard entries are removed for good.</source>
        <translation>¿Eliminar tu cuenta? Tu experiencia, tus desafíos y tus entradas en las clasificaciones se borrarán para siempre.</translation>
    </message>
    <message>
        <source>DELETE FOR GOOD</source>
        <translation>ELIMINAR PARA SIEMPRE</translation>
    </message>
    <message>
        <source>KEEP MY ACCOUNT</source>
        <translation>CONSERVAR MI CUENTA</translation>
    </message>
</context>
<context>
    <name>MainMenu</name>
    <message>
        <source>Turn the dial, press play</source>
        <translation>Gira el dial y pulsa jugar</translation>
    </message>
    <message>
        <source>LEADERS</source>
        <translation>LÍDERES</translation>
    </message>
    <message>
        <source>QUIT</source>
        <translation>SALIR</translation>
    </message>
    <message>
        <source>SHARE</source>
        <translation>COMPARTIR</translation>
    </message>
    <message>
        <source>DUEL</source>
        <translation>DUELO</translation>
    </message>
</context>
<context>
    <name>PasswordRecoveryPanel</name>
    <message>
        <source>PASSWORD RECOVERY</source>
        <translation>RECUPERAR CONTRASEÑA</translation>
    </message>
    <message>
        <source>Type the address of your account. We send it a link to choose a new password.</source>
        <translation>Escribe la dirección de tu cuenta. Te enviaremos un enlace para elegir una contraseña nueva.</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>Correo electrónico</translation>
    </message>
    <message>
        <source>SEND</source>
        <translation>ENVIAR</translation>
    </message>
</context>
<context>
    <name>ProfilePanel</name>
    <message>
        <source>Tap the picture to change it</source>
        <translation>Toca la imagen para cambiarla</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>MALE</source>
        <translation>HOMBRE</translation>
    </message>
    <message>
        <source>FEMALE</source>
        <translation>MUJER</translation>
    </message>
    <message>
        <source>SAVE</source>
        <translation>GUARDAR</translation>
    </message>
    <message>
        <source>INVITE FRIENDS</source>
        <translation>INVITAR AMIGOS</translation>
    </message>
    <message>
        <source>ACCOUNT</source>
        <translation>CUENTA</translation>
    </message>
    <message>
        <source>SIGN IN</source>
        <translation>INICIAR SESIÓN</translation>
    </message>
    <message>
        <source>BACK</source>
        <translation>VOLVER</translation>
    </message>
</context>
<context>
    <name>QuitPrompt</name>
    <message>
        <source>Leave the game?</source>
        <translation>¿Salir del juego?</translation>
    </message>
    <message>
        <source>NO</source>
        <translation>NO</translation>
    </message>
    <message>
        <source>YES</source>
        <translation>SÍ</translation>
    </message>
</context>
<context>
    <name>RankUsPanel</name>
    <message>
        <source>Enjoying the game? Rate us and get a free spin of the fortune wheel!</source>
        <translation>¿Te gusta el juego? ¡Valóranos y gana un giro gratis de la rueda de la fortuna!</translation>
    </message>
    <message>
        <source>RATE US</source>
        <translation>VALÓRANOS</translation>
    </message>
    <message>
        <source>LATER</source>
        <translation>MÁS TARDE</translation>
    </message>
    <message numerus="yes">
        <source>Thank you for rating us! You won %n free spin(s).</source>
        <translation>
            <numerusform>¡Gracias por valorarnos! Has ganado %n giro gratis.</numerusform>
            <numerusform>¡Gracias por valorarnos! Has ganado %n giros gratis.</numerusform>
        </translation>
    </message>
    <message>
        <source>SPIN NOW</source>
        <translation>GIRAR AHORA</translation>
    </message>
</context>
<context>
    <name>ResultPanel</name>
    <message>
        <source>RIGHT</source>
        <translation>ACIERTOS</translation>
    </message>
    <message>
        <source>WRONG</source>
        <translation>FALLOS</translation>
    </message>
    <message>
        <source>GENRE</source>
        <translation>GÉNERO</translation>
    </message>
    <message>
        <source>TIME</source>
        <translation>TIEMPO</translation>
    </message>
    <message>
        <source>CONTINUE</source>
        <translation>CONTINUAR</translation>
    </message>
    <message>
        <source>NEXT LEVEL</source>
        <translation>SIGUIENTE NIVEL</translation>
    </message>
    <message>
        <source>PLAY AGAIN</source>
        <translation>JUGAR DE NUEVO</translation>
    </message>
    <message>
        <source>MENU</source>
        <translation>MENÚ</translation>
    </message>
    <message>
        <source>HIGH SCORES</source>
        <translation>MEJORES PUNTUACIONES</translation>
    </message>
    <message>
        <source>NO POINTS THIS TIME</source>
        <translation>ESTA VEZ SIN PUNTOS</translation>
    </message>
    <message>
        <source>LEVEL POINTS</source>
        <translation>PUNTOS DEL NIVEL</translation>
    </message>
    <message>
        <source>LEVEL FAILED</source>
        <translation>NIVEL FALLIDO</translation>
    </message>
    <message>
        <source>CHALLENGE MASTERED</source>
        <translation>DESAFÍO DOMINADO</translation>
    </message>
    <message>
        <source>LEVEL COMPLETE</source>
        <translation>NIVEL COMPLETADO</translation>
    </message>
</context>
<context>
    <name>ResultScoreCard</name>
    <message>
        <source>ROUND SCORE</source>
        <translation>PUNTOS DE LA RONDA</translation>
    </message>
    <message>
        <source>TOTAL %1</source>
        <translation>TOTAL %1</translation>
    </message>
    <message>
        <source>GAME OVER</source>
        <translation>FIN DEL JUEGO</translation>
    </message>
    <message>
        <source>+1 LIFE NEXT ROUND</source>
        <translation>+1 VIDA LA PRÓXIMA RONDA</translation>
    </message>
    <message>
        <source>NEW HIGH SCORE!</source>
        <translation>¡NUEVO RÉCORD!</translation>
    </message>
    <message>
        <source>x2 SCORE</source>
        <translation>PUNTOS x2</translation>
    </message>
</context>
<context>
    <name>SceneText</name>
    <message>
        <source>A narrower span of years raises your score percentage.</source>
        <translation>Un intervalo de años más corto sube tu porcentaje de puntos.</translation>
    </message>
    <message>
        <source>Answer fast: the time left is what a right answer scores.</source>
        <translation>Responde rápido: el tiempo que queda es lo que puntúa un acierto.</translation>
    </message>
    <message>
        <source>The 50:50 power-up takes away two wrong answers.</source>
        <translation>El comodín 50:50 quita dos respuestas incorrectas.</translation>
    </message>
    <message>
        <source>A heart on the progress bar gives you a life when you reach it.</source>
        <translation>Un corazón en la barra de progreso te da una vida al alcanzarlo.</translation>
    </message>
    <message>
        <source>Spin the fortune wheel for free every twelve hours.</source>
        <translation>Gira la rueda de la fortuna gratis cada doce horas.</translation>
    </message>
    <message>
        <source>Sign in to keep your experience and enter the leaderboards.</source>
        <translation>Inicia sesión para guardar tu experiencia y entrar en las clasificaciones.</translation>
    </message>
    <message>
        <source>Great!</source>
        <translation>¡Genial!</translation>
    </message>
    <message>
        <source>Spot on!</source>
        <translation>¡Exacto!</translation>
    </message>
    <message>
        <source>You know your music!</source>
        <translation>¡Sabes de música!</translation>
    </message>
    <message>
        <source>Nailed it!</source>
        <translation>¡Lo clavaste!</translation>
    </message>
    <message>
        <source>Superb!</source>
        <translation>¡Magnífico!</translation>
    </message>
    <message>
        <source>So close!</source>
        <translation>¡Casi!</translation>
    </message>
    <message>
        <source>Not this time</source>
        <translation>Esta vez no</translation>
    </message>
    <message>
        <source>Keep going!</source>
        <translation>¡Sigue así!</translation>
    </message>
    <message>
        <source>Next one is yours</source>
        <translation>La próxima es tuya</translation>
    </message>
    <message>
        <source>The leaderboard could not be loaded. Check your internet connection and open it again.</source>
        <translation>No se pudo cargar la clasificación. Comprueba tu conexión a internet y ábrela de nuevo.</translation>
    </message>
    <message>
        <source>The player&apos;s challenges could not be loaded. Check your internet connection.</source>
        <translation>No se pudieron cargar los desafíos del jugador. Comprueba tu conexión a internet.</translation>
    </message>
    <message>
        <source>TOP PLAYERS</source>
        <translation>MEJORES JUGADORES</translation>
    </message>
    <message>
        <source>GLOBAL LEADERBOARD</source>
        <translation>CLASIFICACIÓN MUNDIAL</translation>
    </message>
    <message>
        <source>TOURNAMENT</source>
        <translation>TORNEO</translation>
    </message>
    <message>
        <source>No artist challenges yet</source>
        <translation>Aún no hay desafíos de artistas</translation>
    </message>
    <message>
        <source>ROCK</source>
        <translation>ROCK</translation>
    </message>
    <message>
        <source>POP</source>
        <translation>POP</translation>
    </message>
    <message>
        <source>ELECTRONIC</source>
        <translation>ELECTRÓNICA</translation>
    </message>
    <message>
        <source>HIP-HOP</source>
        <translation>HIP-HOP</translation>
    </message>
    <message>
        <source>DANCE</source>
        <translation>DANCE</translation>
    </message>
    <message>
        <source>RAP</source>
        <translation>RAP</translation>
    </message>
    <message>
        <source>COUNTRY</source>
        <translation>COUNTRY</translation>
    </message>
    <message>
        <source>FRENCH</source>
        <translation>FRANCESA</translation>
    </message>
    <message>
        <source>LATIN</source>
        <translation>LATINA</translation>
    </message>
    <message>
        <source>Name that tune, spin the wheel, climb the charts.</source>
        <translation>Adivina la canción, gira la rueda, sube en las listas.</translation>
    </message>
</context>
<context>
    <name>SettingsPanel</name>
    <message>
        <source>Keys: 1–4 answer · arrows or Tab move · Return presses · Space turns the dial and spins the wheel · Esc goes back</source>
        <translation>Teclas: 1–4 responden · flechas o Tab mueven · Intro pulsa · Espacio gira el dial y la rueda · Esc vuelve</translation>
    </message>
    <message>
        <source>SETTINGS</source>
        <translation>AJUSTES</translation>
    </message>
    <message>
        <source>Sound effects</source>
        <translation>Efectos de sonido</translation>
    </message>
    <message>
        <source>Music</source>
        <translation>Música</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Notificaciones</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>SIGN OUT</source>
        <translation>CERRAR SESIÓN</translation>
    </message>
    <message>
        <source>CONTACT US</source>
        <translation>CONTÁCTANOS</translation>
    </message>
    <message>
        <source>RATE US</source>
        <translation>VALÓRANOS</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Versión %1</translation>
    </message>
    <message>
        <source>CLOSE</source>
        <translation>CERRAR</translation>
    </message>
    <message>
        <source>SHARE THE GAME</source>
        <translation>COMPARTIR EL JUEGO</translation>
    </message>
</context>
<context>
    <name>StartUp</name>
    <message>
        <source>music-video trivia</source>
        <translation>trivia de videoclips</translation>
    </message>
</context>
<context>
    <name>TopBar</name>
    <message>
        <source>%1 XP</source>
        <translation>%1 XP</translation>
    </message>
</context>
<context>
    <name>Tour</name>
    <message>
        <source>New songs are here</source>
        <translation>Llegan canciones nuevas</translation>
    </message>
    <message>
        <source>This version no longer works. Please update to keep playing.</source>
        <translation>Esta versión ya no funciona. Actualiza para seguir jugando.</translation>
    </message>
    <message>
        <source>A new version with more genres is ready for you.</source>
        <translation>Ya tienes lista una nueva versión con más géneros.</translation>
    </message>
    <message>
        <source>I love the eighties rock questions!</source>
        <translation>¡Me encantan las preguntas de rock de los ochenta!</translation>
    </message>
    <message>
        <source>Sample message &lt;color=#ff3366&gt;%1&lt;/color&gt; for the player</source>
        <translation>Mensaje de ejemplo &lt;color=#ff3366&gt;%1&lt;/color&gt; para el jugador</translation>
    </message>
</context>
<context>
    <name>UpdateNotice</name>
    <message>
        <source>Your version: %1</source>
        <translation>Tu versión: %1</translation>
    </message>
    <message>
        <source>UPDATE NOW</source>
        <translation>ACTUALIZAR AHORA</translation>
    </message>
</context>
<context>
    <name>UserProfileCard</name>
    <message>
        <source>RANK</source>
        <translation>PUESTO</translation>
    </message>
    <message>
        <source>LEVEL</source>
        <translation>NIVEL</translation>
    </message>
    <message>
        <source>POINTS</source>
        <translation>PUNTOS</translation>
    </message>
    <message>
        <source>ARTIST CHALLENGES</source>
        <translation>DESAFÍOS DE ARTISTAS</translation>
    </message>
    <message>
        <source>CHALLENGE</source>
        <translation>RETAR</translation>
    </message>
</context>
<context>
    <name>WheelButton</name>
    <message>
        <source>FREE</source>
        <translation>GRATIS</translation>
    </message>
</context>
<context>
    <name>orb::APIEmailController</name>
    <message>
        <source>Failed sending message</source>
        <translation>No se pudo enviar el mensaje</translation>
    </message>
    <message>
        <source>Message was sent successfully!</source>
        <translation>¡El mensaje se envió correctamente!</translation>
    </message>
</context>
<context>
    <name>orb::AuthModel</name>
    <message>
        <source>Password Recovery Sent to &lt;color=black&gt;%1</source>
        <translation>Recuperación de contraseña enviada a &lt;color=black&gt;%1</translation>
    </message>
    <message>
        <source>Your account could not be deleted. Please try again.</source>
        <translation>No se pudo eliminar tu cuenta. Inténtalo de nuevo.</translation>
    </message>
    <message>
        <source>You were ranked up by inviting &lt;color=black&gt;%1!&lt;/color&gt;</source>
        <translation>¡Subiste de nivel por invitar a &lt;color=black&gt;%1!&lt;/color&gt;</translation>
    </message>
    <message>
        <source>Congratulations! You are now in the global top high score board</source>
        <translation>¡Felicidades! Ahora estás en la tabla mundial de mejores puntuaciones</translation>
    </message>
    <message>
        <source>Welcome &lt;color=%1&gt;%2!&lt;/color&gt;</source>
        <translation>¡Bienvenido, &lt;color=%1&gt;%2!&lt;/color&gt;</translation>
    </message>
    <message>
        <source>Login successfully completed.</source>
        <translation>Sesión iniciada correctamente.</translation>
    </message>
    <message>
        <source>No web browser could be opened. The sign-in address is copied: paste it into a browser to go on.</source>
        <translation>No se pudo abrir ningún navegador. La dirección de inicio de sesión está copiada: pégala en un navegador para continuar.</translation>
    </message>
</context>
<context>
    <name>orb::ChallengesManager</name>
    <message>
        <source>Level %1 to unlock</source>
        <translation>Nivel %1 para desbloquear</translation>
    </message>
    <message>
        <source>Daily Challenge Bonus!</source>
        <translation>¡Bono de desafío diario!</translation>
    </message>
    <message>
        <source>Your challenge bonus is ready...</source>
        <translation>Tu bono de desafío está listo...</translation>
    </message>
</context>
<context>
    <name>orb::DailyTournamentManager</name>
    <message>
        <source>DAILY</source>
        <translation>DIARIO</translation>
    </message>
    <message>
        <source>WEEKLY</source>
        <translation>SEMANAL</translation>
    </message>
</context>
<context>
    <name>orb::DataBaseModel</name>
    <message>
        <source>Your progress could not be saved. Please check your internet connection.</source>
        <translation>No se pudo guardar tu progreso. Comprueba tu conexión a internet.</translation>
    </message>
</context>
<context>
    <name>orb::DuelRound</name>
    <message>
        <source>Which tune is this?</source>
        <translation>¿Qué melodía es esta?</translation>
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
        <translation>CADUCADO</translation>
    </message>
    <message>
        <source>DRAW %1</source>
        <translation>EMPATE %1</translation>
    </message>
    <message>
        <source>YOU WON %1</source>
        <translation>GANASTE %1</translation>
    </message>
    <message>
        <source>YOU LOST %1</source>
        <translation>PERDISTE %1</translation>
    </message>
    <message>
        <source>YOUR TURN %1/10</source>
        <translation>TU TURNO %1/10</translation>
    </message>
    <message>
        <source>YOUR TURN</source>
        <translation>TU TURNO</translation>
    </message>
    <message>
        <source>Waiting for %1 %2/%3</source>
        <translation>Esperando a %1 %2/%3</translation>
    </message>
    <message>
        <source>Sign in to duel other players.</source>
        <translation>Inicia sesión para retar a otros jugadores.</translation>
    </message>
    <message>
        <source>No duels yet. Start one!</source>
        <translation>Aún no hay duelos. ¡Empieza uno!</translation>
    </message>
    <message>
        <source>A duel code is six letters.</source>
        <translation>Un código de duelo tiene seis letras.</translation>
    </message>
    <message>
        <source>Duels: %1 won · %2 lost · %3 drawn</source>
        <translation>Duelos: %1 ganados · %2 perdidos · %3 empatados</translation>
    </message>
    <message>
        <source>anyone with the code %1</source>
        <translation>cualquiera con el código %1</translation>
    </message>
    <message>
        <source>CODE %1</source>
        <translation>CÓDIGO %1</translation>
    </message>
    <message>
        <source>Player</source>
        <translation>Jugador</translation>
    </message>
</context>
<context>
    <name>orb::FacebookManager</name>
    <message>
        <source>Please connect to the internet</source>
        <translation>Conéctate a internet</translation>
    </message>
    <message>
        <source>The Facebook login failed</source>
        <translation>El inicio de sesión con Facebook falló</translation>
    </message>
    <message>
        <source>Login to &lt;color=#3b5998&gt;Facebook&lt;/color&gt; to invite friends</source>
        <translation>Inicia sesión en &lt;color=#3b5998&gt;Facebook&lt;/color&gt; para invitar a tus amigos</translation>
    </message>
    <message>
        <source>%1 invites you to play %2</source>
        <translation>%1 te invita a jugar a %2</translation>
    </message>
    <message>
        <source>Invite your friends</source>
        <translation>Invita a tus amigos</translation>
    </message>
    <message>
        <source>You invited &lt;color=black&gt;%1&lt;/color&gt; friends.</source>
        <translation>Invitaste a &lt;color=black&gt;%1&lt;/color&gt; amigos.</translation>
    </message>
    <message>
        <source>You&apos;ll get ranked up and bonus XP if accepted.</source>
        <translation>Subirás de nivel y ganarás XP extra si aceptan.</translation>
    </message>
</context>
<context>
    <name>orb::FortuneWheelAccess</name>
    <message>
        <source>SPIN NOW</source>
        <translation>GIRAR AHORA</translation>
    </message>
    <message>
        <source>Wait for free bonus in</source>
        <translation>Espera al bono gratis en</translation>
    </message>
    <message>
        <source>Please connect to the internet.</source>
        <translation>Conéctate a internet.</translation>
    </message>
</context>
<context>
    <name>orb::FortuneWheelManager</name>
    <message>
        <source>Free Fortune Wheel Spin!</source>
        <translation>¡Giro gratis de la rueda de la fortuna!</translation>
    </message>
    <message>
        <source>Your fortune wheel FREE spin is ready...</source>
        <translation>Tu giro GRATIS de la rueda de la fortuna está listo...</translation>
    </message>
</context>
<context>
    <name>orb::GameController</name>
    <message>
        <source>Please connect to the internet.</source>
        <translation>Conéctate a internet.</translation>
    </message>
    <message>
        <source>Round</source>
        <translation>Ronda</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>Nivel</translation>
    </message>
    <message>
        <source>Your internet connection might be slow.</source>
        <translation>Tu conexión a internet puede ser lenta.</translation>
    </message>
    <message>
        <source>Temporary streaming issue, please try later.</source>
        <translation>Problema temporal de reproducción, inténtalo más tarde.</translation>
    </message>
    <message>
        <source>GAME OVER</source>
        <translation>FIN DEL JUEGO</translation>
    </message>
    <message>
        <source>Error in data server.</source>
        <translation>Error en el servidor de datos.</translation>
    </message>
    <message>
        <source>Check Your Internet.</source>
        <translation>Comprueba tu conexión a internet.</translation>
    </message>
    <message>
        <source>Loading questions</source>
        <translation>Cargando preguntas</translation>
    </message>
    <message>
        <source>Preparing Video</source>
        <translation>Preparando el vídeo</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Listo</translation>
    </message>
    <message>
        <source>Duel: no lives, no power-ups. Ten questions, judged by the server.</source>
        <translation>Duelo: sin vidas ni comodines. Diez preguntas, juzgadas por el servidor.</translation>
    </message>
    <message>
        <source>The duel could not go on.</source>
        <translation>El duelo no pudo continuar.</translation>
    </message>
</context>
<context>
    <name>orb::GamePlayScreen</name>
    <message>
        <source>TIME OUT</source>
        <translation>SE ACABÓ EL TIEMPO</translation>
    </message>
</context>
<context>
    <name>orb::LeaderBoardXPManager</name>
    <message>
        <source>XP</source>
        <translation>XP</translation>
    </message>
</context>
<context>
    <name>orb::NativeController</name>
    <message>
        <source>Look at me playing %1! Look at this screenshot. Download now: %2</source>
        <translation>¡Mírame jugando a %1! Mira esta captura. Descárgalo ya: %2</translation>
    </message>
    <message>
        <source>A dear friend shared with you the mobile game: %1</source>
        <translation>Un buen amigo ha compartido contigo el juego para móvil: %1</translation>
    </message>
    <message>
        <source>Download the innovating music video streaming trivia game for your mobile: %1</source>
        <translation>Descarga en tu móvil el innovador juego de trivia con videoclips en streaming: %1</translation>
    </message>
    <message>
        <source>No program to show pictures was found. The text is copied, ready to paste, and the picture is saved as %1</source>
        <translation>No se encontró ningún programa para mostrar imágenes. El texto está copiado, listo para pegar, y la imagen se guardó como %1</translation>
    </message>
</context>
<context>
    <name>orb::SettingsManager</name>
    <message>
        <source>Free Fortune Wheel Spin!</source>
        <translation>¡Giro gratis de la rueda de la fortuna!</translation>
    </message>
    <message>
        <source>Your fortune wheel FREE spin is ready...</source>
        <translation>Tu giro GRATIS de la rueda de la fortuna está listo...</translation>
    </message>
    <message>
        <source>Daily Challenge Bonus!</source>
        <translation>¡Bono del desafío diario!</translation>
    </message>
    <message>
        <source>Your challenge bonus is ready...</source>
        <translation>Tu bono de desafío está listo...</translation>
    </message>
    <message>
        <source>Message is empty.</source>
        <translation>El mensaje está vacío.</translation>
    </message>
    <message>
        <source>We&apos;d like to hear your game experience and suggestions.</source>
        <translation>Nos gustaría conocer tu experiencia de juego y tus sugerencias.</translation>
    </message>
    <message>
        <source>Your sign-in is kept in the desktop keychain.</source>
        <translation>Tu inicio de sesión se guarda en el llavero del escritorio.</translation>
    </message>
    <message>
        <source>No keychain is available: your sign-in is kept in a private file in the game&apos;s data folder.</source>
        <translation>No hay ningún llavero disponible: tu inicio de sesión se guarda en un archivo privado de la carpeta de datos del juego.</translation>
    </message>
</context>
<context>
    <name>orb::UIArtistChallengeManager</name>
    <message>
        <source>+%1% RANK</source>
        <translation>+%1% RANGO</translation>
    </message>
    <message>
        <source>Level %1 Completed</source>
        <translation>Nivel %1 completado</translation>
    </message>
    <message>
        <source>Level %1</source>
        <translation>Nivel %1</translation>
    </message>
    <message>
        <source>Challenge Completed</source>
        <translation>Desafío completado</translation>
    </message>
    <message>
        <source>Level %1 Failed</source>
        <translation>Nivel %1 fallido</translation>
    </message>
</context>
<context>
    <name>orb::UIController</name>
    <message>
        <source>TIP: %1</source>
        <translation>CONSEJO: %1</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Hoy</translation>
    </message>
</context>
<context>
    <name>orb::UILoginManager</name>
    <message>
        <source>Please connect to the internet</source>
        <translation>Conéctate a internet</translation>
    </message>
</context>
<context>
    <name>orb::UIProfilePanelController</name>
    <message>
        <source>Please enter your name</source>
        <translation>Escribe tu nombre</translation>
    </message>
</context>
<context>
    <name>orb::UIReportController</name>
    <message>
        <source>Q:</source>
        <translation>P:</translation>
    </message>
    <message>
        <source>A:</source>
        <translation>R:</translation>
    </message>
</context>
<context>
    <name>orb::UIResultsFlow</name>
    <message>
        <source>ROUND %1 COMPLETE</source>
        <translation>RONDA %1 COMPLETADA</translation>
    </message>
    <message>
        <source>LEVEL %1</source>
        <translation>NIVEL %1</translation>
    </message>
</context>
<context>
    <name>orb::UIUpdateNotification</name>
    <message>
        <source>IMPORTANT UPDATE NOTIFICATION</source>
        <translation>AVISO IMPORTANTE DE ACTUALIZACIÓN</translation>
    </message>
</context>
<context>
    <name>orb::UIUserTopInfoAndProgBars</name>
    <message>
        <source>&lt;color=green&gt;You have ranked up!&lt;/color&gt;</source>
        <translation>&lt;color=green&gt;¡Has subido en la clasificación!&lt;/color&gt;</translation>
    </message>
    <message>
        <source>Your new position is &lt;color=green&gt;%1&lt;/color&gt; (from %2)</source>
        <translation>Tu nueva posición es &lt;color=green&gt;%1&lt;/color&gt; (antes %2)</translation>
    </message>
    <message>
        <source>Guest</source>
        <translation>Invitado</translation>
    </message>
</context>
</TS>
