-- Fails, naming them, when suite users of gn_usuar have no login role of the same name; run by the
-- administrator with psql in the suite's database after usuario.sql.
\set ON_ERROR_STOP on
do $$
declare
    faltan text;
begin
    select string_agg(u.cod_usua, ', ') into faltan
      from gn_usuar u
     where not exists (select from pg_roles r where r.rolname = u.cod_usua and r.rolcanlogin);
    if faltan is not null then
        raise exception 'suite users without a login role: %', faltan;
    end if;
end
$$;
